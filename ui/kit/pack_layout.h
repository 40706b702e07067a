#pragma once
// A packing layout: each widget is packed against one side of the space that the widgets before
// it left over (the "cavity"), in the order they were packed.
//
//  - A widget's parcel is the full remaining width (side top or bottom) or the full remaining
//    height (side left or right), and along the packing direction its requested size (sizeHint)
//    plus its margins. Margins belong to the widget and never collapse: two widgets stacked with
//    pady 4 each stand 8 apart.
//  - Expanding widgets share what is left of the container's size equally, computed in packing
//    order; when no widget expands the rest stays empty at the far end.
//  - Inside its parcel, less its margins, a widget gets its requested size, stretched along
//    the filled directions, shrunk where the parcel is smaller, and placed by its anchor
//    (centred unless told otherwise).
//  - A hidden widget takes no room and its margins go with it; shown again it is back in the
//    same place in the packing order.
//  - The layout's contentsMargins are the container's inner border (zero unless set).
//
// Two widgets packed side left, expand, fill both, give the two equal-weight columns: each gets
// its requested width plus half of the width left over.
#include <QLayout>

#include <vector>

namespace kit {

enum class Side { top, bottom, left, right };
enum class Fill { none, x, y, both };

// Outer margin on one axis: (left, right) or (top, bottom); one number means both.
struct Pad {
    int before = 0;
    int after = 0;
    Pad() = default;
    Pad(int both) : before(both), after(both) {}  // NOLINT: a single number is the common case
    Pad(int before_, int after_) : before(before_), after(after_) {}
    int total() const { return before + after; }
};

struct Pack {
    Side side = Side::top;
    Fill fill = Fill::none;
    bool expand = false;
    Pad padx{};
    Pad pady{};
    // Where the widget sits in its parcel: AlignLeft (west), AlignRight (east), AlignTop (north),
    // AlignBottom (south) or a pair of them; an axis not named is centred.
    Qt::Alignment anchor = {};
};

class PackLayout : public QLayout {
public:
    // With a parent the layout becomes that widget's layout.
    explicit PackLayout(QWidget* parent = nullptr);
    ~PackLayout() override;

    // Packs w (made a child of the layout's widget) after everything packed before it. Packing a
    // widget that is already in the layout only changes its options; it keeps its place.
    void pack(QWidget* w, const Pack& options = {});
    // The options w was packed with; default options for a widget not in the layout.
    Pack options(const QWidget* w) const;

    // QLayout
    void addItem(QLayoutItem* item) override;  // packed with default options
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    // The packer shrinks what does not fit instead of refusing a smaller container.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override;

private:
    struct Entry {
        QLayoutItem* item;
        Pack options;
    };
    std::vector<Entry> entries_;
};

// Packs w into its parent widget's PackLayout, giving the parent one when it has no layout yet:
// kit::pack(row, {.fill = Fill::x, .pady = 4}). Throws std::logic_error when w has no parent or
// the parent has a layout of another kind.
void pack(QWidget* w, const Pack& options = {});

}  // namespace kit
