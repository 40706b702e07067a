// The drawing kit: the packing layout's geometry, the button's hover look, the label's wrapping.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_support.h"
#include "ui/kit/button.h"
#include "ui/kit/label.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"
#include "widget_probes.h"

namespace {

using kit::Fill;
using kit::Pack;
using kit::Side;

// A widget that asks for a fixed size and accepts any other.
class Box : public QWidget {
public:
    // Reports req_ as its size hint and sets no minimum or maximum, so the layout may stretch or
    // shrink it; the shrink case relies on this.
    Box(QSize req, QWidget* parent) : QWidget(parent), req_(req) {}
    QSize sizeHint() const override { return req_; }

private:
    QSize req_;
};

// One packed box: its requested size, its pack options, whether it is hidden after packing, and
// the rectangle it must end up with.
struct Child {
    QSize req;
    Pack options;
    bool hidden = false;
    QRect expected;  // ignored for a hidden child
};

struct LayoutCase {
    std::string name;
    QSize container;
    std::vector<Child> children;
    // The layout's expected sizeHint: the shown children's requests plus their pads, with hidden
    // children left out.
    QSize size_hint;
};

// Lets gtest print a case by its name.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PackLayoutGeometry : public ::testing::TestWithParam<LayoutCase> {
protected:
    // Widgets need the shared QApplication to exist first.
    void SetUp() override { guitest::app(); }
};

// Packs every box and hides some afterwards. It checks the size hint before any geometry is set,
// then lays the boxes out in a container of the case's size and compares each shown box's
// rectangle.
TEST_P(PackLayoutGeometry, PlacesEachWidgetInItsParcel) {
    const LayoutCase& c = GetParam();
    QWidget host;
    auto* layout = new kit::PackLayout(&host);
    std::vector<Box*> boxes;
    for (const Child& child : c.children) {
        auto* box = new Box(child.req, &host);
        layout->pack(box, child.options);
        if (child.hidden) box->hide();
        boxes.push_back(box);
    }
    EXPECT_EQ(layout->sizeHint(), c.size_hint);
    layout->setGeometry(QRect(QPoint(0, 0), c.container));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (c.children[i].hidden) continue;
        SCOPED_TRACE("child " + std::to_string(i));
        EXPECT_EQ(boxes[i]->geometry(), c.children[i].expected);
    }
}

// Builds a Pack for Side::top with the other fields in the aggregate's order. A single number as a
// pad applies to both ends, as the first case shows; a pair gives the start and then the end.
Pack top(Fill fill = Fill::none, bool expand = false, kit::Pad padx = {}, kit::Pad pady = {},
         Qt::Alignment anchor = {}) {
    return Pack{Side::top, fill, expand, padx, pady, anchor};
}

// In MarginsDoNotCollapse each box has 4 above and 4 below. The first box spans 4 to 24, the
// second starts at 24 + 4 + 4 = 32, and the hint height is 56, so the pads of neighbours add up
// instead of merging. In the two-column case the requests are 300 + 36 and 100 + 36, totalling
// 472. The 243 pixels left in 715 split as 121 and 122, giving widths 421 and 222. In the
// centred-middle case the expanding parcel runs from 40 to 160, so the 40-wide box sits at 80.
const LayoutCase kCases[] = {
    {"MarginsDoNotCollapse",
     {300, 200},
     {{{100, 20}, top(Fill::x, false, 0, 4), false, {0, 4, 300, 20}},
      {{100, 20}, top(Fill::x, false, 0, 4), false, {0, 32, 300, 20}}},
     {100, 56}},
    {"HorizontalMarginsIndentAndNarrowAFilledWidget",
     {300, 100},
     {{{100, 20}, top(Fill::x, false, {20, 0}, {4, 0}), false, {20, 4, 280, 20}}},
     {120, 24}},
    {"SidesLeftAndRightCentreInTheirParcelByDefault",
     {300, 100},
     {{{50, 20}, Pack{.side = Side::left}, false, {0, 40, 50, 20}},
      {{30, 10}, Pack{.side = Side::right, .padx = {8, 0}}, false, {270, 45, 30, 10}}},
     {88, 20}},
    {"ExpandingWidgetsShareTheRestAndOnlyFilledOnesStretch",
     {300, 100},
     {{{10, 10}, top(Fill::both, true), false, {0, 0, 300, 50}},
      {{10, 10}, top(Fill::none, true), false, {145, 70, 10, 10}}},
     {10, 20}},
    {"AHiddenWidgetTakesItsMarginsWithIt",
     {300, 200},
     {{{100, 20}, top(Fill::x, false, 0, 4), false, {0, 4, 300, 20}},
      {{100, 30}, top(Fill::x, false, 0, 10), true, {}},
      {{100, 20}, top(Fill::x, false, 0, 4), false, {0, 32, 300, 20}}},
     {100, 56}},
    {"AnchorsWestAndEast",
     {200, 40},
     {{{50, 20}, top(Fill::none, false, 20, 0, Qt::AlignLeft), false, {20, 0, 50, 20}},
      {{50, 20}, top(Fill::none, false, 0, 0, Qt::AlignRight), false, {150, 20, 50, 20}}},
     {90, 40}},
    {"BottomSideTakesTheFarEndWhateverComesAfter",
     {200, 100},
     {{{60, 30}, Pack{.side = Side::bottom, .fill = Fill::x}, false, {0, 70, 200, 30}},
      {{60, 20}, top(Fill::x), false, {0, 0, 200, 20}}},
     {60, 50}},
    // Caption, expanding middle, right end: the middle caption sits centred between the others.
    {"ExpandingUnfilledMiddleIsCentredBetweenLeftAndRight",
     {200, 20},
     {{{40, 15}, Pack{.side = Side::left, .anchor = Qt::AlignLeft}, false, {0, 2, 40, 15}},
      {{40, 15}, Pack{.side = Side::left, .expand = true}, false, {80, 2, 40, 15}},
      {{40, 15}, Pack{.side = Side::right}, false, {160, 2, 40, 15}}},
     {120, 15}},
    // Two panels of weight 1: each its requested width plus half of the width left over.
    {"TwoEqualColumnsEachGetTheirRequestPlusHalfTheRest",
     {715, 570},
     {{{300, 100}, Pack{.side = Side::left, .fill = Fill::both, .expand = true, .padx = {24, 12}, .pady = 24}, false, {24, 24, 421, 522}},
      {{100, 100}, Pack{.side = Side::left, .fill = Fill::both, .expand = true, .padx = {12, 24}, .pady = 24}, false, {469, 24, 222, 522}}},
     {472, 148}},
    {"AWidgetLargerThanItsParcelIsShrunk",
     {100, 50},
     {{{150, 20}, top(), false, {0, 0, 100, 20}}},
     {150, 20}},
};

// The test names come from the cases' names, so those names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(Rules, PackLayoutGeometry, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// a is 20 high with 8 below it, so while b is hidden c starts at 28. Once b is shown it takes 28
// and ends at 58, and c moves to 58 + 8 = 66.
TEST(PackLayout, ShowingAHiddenWidgetPutsItBackInItsPlace) {
    guitest::app();
    QWidget host;
    auto* layout = new kit::PackLayout(&host);
    auto* a = new Box({50, 20}, &host);
    auto* b = new Box({50, 30}, &host);
    auto* c = new Box({50, 20}, &host);
    for (QWidget* w : {a, b, c}) layout->pack(w, top(Fill::x, false, 0, {0, 8}));
    b->hide();
    layout->setGeometry({0, 0, 100, 200});
    EXPECT_EQ(c->y(), 28);
    b->show();
    layout->setGeometry({0, 0, 100, 200});
    EXPECT_EQ(b->y(), 28);
    EXPECT_EQ(c->y(), 66);
}

// The hover look: entering shows the hover fill, any look change shows the plain look even under
// the pointer, and the hooks run after the button's own handling.
TEST(KitButton, HoverFillIsReplacedByAnyLookChangeAndByTheHooks) {
    guitest::app();
    // The four colours are distinct, so each painted sample tells which one is showing.
    const QColor fill("#112233"), hover("#445566"), changed("#778899"), hooked("#AA0000");
    QWidget host;
    host.resize(100, 60);
    auto* b = new kit::Button("Go", &host);
    b->setGeometry(0, 0, 100, 40);
    b->set_fill(fill);
    b->set_hover_fill(hover);
    const QPoint inside(50, 5);

    guitest::enter(b);
    EXPECT_EQ(guitest::name(guitest::painted(b, inside)), guitest::name(hover));
    // A programmatic set_fill while the pointer is over the button replaces the hover look; only a
    // fresh entry brings the hover back.
    b->set_fill(changed);  // a programmatic change while the pointer is over it
    EXPECT_EQ(guitest::name(guitest::painted(b, inside)), guitest::name(changed));
    guitest::leave(b);
    guitest::enter(b);
    EXPECT_EQ(guitest::name(guitest::painted(b, inside)), guitest::name(hover)) << "a new entry shows it again";
    guitest::leave(b);
    EXPECT_EQ(guitest::name(guitest::painted(b, inside)), guitest::name(changed));

    std::vector<std::string> seen;
    // The hooks record the fill they see. Seeing hover on entry and hooked on leave shows that
    // each hook runs after the button has applied its own look, and that the hooks' set_fill calls
    // win.
    b->on_enter([&] {
        seen.push_back("enter saw " + guitest::name(b->painted_fill()));
        b->set_fill(hooked);
    });
    b->on_leave([&] {
        seen.push_back("leave saw " + guitest::name(b->painted_fill()));
        b->set_fill(fill);
    });
    guitest::enter(b);
    EXPECT_EQ(guitest::name(guitest::painted(b, inside)), guitest::name(hooked)) << "the hook's colours show";
    guitest::leave(b);
    EXPECT_EQ(guitest::name(guitest::painted(b, inside)), guitest::name(fill));
    EXPECT_EQ(seen, (std::vector<std::string>{"enter saw " + guitest::name(hover),
                                              "leave saw " + guitest::name(hooked)}));
}

// The command throws on every click. click must let no exception out, and the second call reaching
// the command shows the button keeps working.
TEST(KitButton, ACommandThatFailsIsReportedAndTheButtonGoesOn) {
    guitest::app();
    kit::Button b("Go");
    int calls = 0;
    b.set_command([&] {
        ++calls;
        throw std::runtime_error("boom");
    });
    EXPECT_NO_THROW(b.click());
    EXPECT_NO_THROW(b.click());
    EXPECT_EQ(calls, 2);
}

TEST(KitLabel, WrapsAtSpacesWithinTheLengthAndKeepsLineBreaks) {
    guitest::app();
    kit::Label label;
    // A fixed 14-pixel font makes the text widths, and so the line breaks, independent of the
    // system's default font.
    QFont f("DejaVu Sans");
    f.setPixelSize(14);
    label.setFont(f);
    // The wrap length is set before the text, so set_text wraps what it receives.
    label.set_wrap_length(220);
    const QString text = "If hotkeys aren't working, run the app as Administrator\nor check Windows Security settings.";
    label.set_text(text);
    const QFontMetrics fm(label.font());
    const QStringList lines = label.text().split('\n');
    EXPECT_GT(lines.size(), 2) << "the first line is wider than 220";
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), 220) << line.toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("or check"); }))
        << "the explicit line break stays: " << label.text().toStdString();
    // Splitting on runs of whitespace gives the same word list before and after wrapping, which
    // shows the breaks fall only between words here.
    EXPECT_EQ(label.text().split(QRegularExpression("\\s+")), text.split(QRegularExpression("\\s+")))
        << "no word lost or split";
    // source_text keeps the unwrapped text.
    EXPECT_EQ(label.source_text(), text);

    // A text with no space and wider than 220 pixels must still fit, so it is cut between
    // characters. Removing the added newlines gives the source back, which shows that only
    // newlines were inserted.
    label.set_text("Supercalifragilisticexpialidocious-and-more-without-any-space-at-all");
    for (const QString& line : label.text().split('\n'))
        EXPECT_LE(fm.horizontalAdvance(line), 220) << "a long word is broken by characters";
    EXPECT_EQ(label.text().remove('\n'), label.source_text());
}

TEST(KitLabel, WidthIsAMinimumAndTheFillIsPaintedBehindTheText) {
    guitest::app();
    kit::Label label("Activity Level");
    QFont f("DejaVu Sans");
    f.setPixelSize(14);
    label.setFont(f);
    // The minimum width is a floor, not a fixed width: the long caption exceeds 40, and the
    // one-letter text gets exactly 40.
    label.setMinimumWidth(40);
    EXPECT_GT(label.sizeHint().width(), 40) << "a longer text widens the label";
    label.set_text("x");
    EXPECT_EQ(label.sizeHint().width(), 40);

    label.set_fill(QColor("#123456"));
    label.set_radius(2);
    label.set_inner_spacing(8, 4);
    label.resize(label.sizeHint());
    // The sample is 3 pixels in from the left at mid-height. The inner spacing keeps it beside the
    // text, and it lies inside the 2-pixel rounded corner, so only the fill can show there.
    EXPECT_EQ(guitest::name(guitest::painted(&label, {3, label.height() / 2})), "#123456");
}

}  // namespace
