// The theme registry (palette and appearance switched before the callbacks run, one entry per
// object, errors swallowed, changes during a pass) and the window icon's file choice.
#include <gtest/gtest.h>

#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gui_support.h"
#include "ui/theme.h"

namespace {

using config::Role;
using ui::Appearance;
using ui::ThemeRegistry;

// Gives a test a registry of its own over a palette that starts dark, with an appearance hook that
// records every look it is handed. The palette and the record are declared before the registry, so
// both exist when the registry is built over them; declared after it, they would be handed to it
// before being constructed.
struct LocalRegistry {
    config::Palette live = config::COLORS_DARK;
    std::vector<Appearance> applied;
    ThemeRegistry registry{live, [this](Appearance a) { applied.push_back(a); }};
};

TEST(ThemeRegistry, PaletteAndAppearanceAreSwitchedInPlaceBeforeTheCallbacksRun) {
    LocalRegistry r;
    std::string seen_bg;
    const config::Palette* seen_table = nullptr;
    Appearance seen_mode = Appearance::dark;
    std::size_t applied_before = 0;
    int marker = 0;
    // The callback records what it finds at the moment it runs: the background colour, the
    // palette's address, the registry's look and how many looks were applied so far. The int
    // serves only as the key the entry is registered under.
    r.registry.add(&marker, [&] {
        seen_bg = r.live[Role::bg_primary];
        seen_table = &r.live;
        seen_mode = r.registry.appearance();
        applied_before = r.applied.size();
    });

    r.registry.set_theme("light");
    EXPECT_EQ(seen_bg, "#FFFFFF");
    // The same address shows the palette was refilled in place, so references to it held elsewhere
    // see the new colours.
    EXPECT_EQ(seen_table, &r.live);
    EXPECT_EQ(seen_mode, Appearance::light);
    EXPECT_EQ(applied_before, 1u) << "the toolkit's appearance follows before the first callback";
    EXPECT_EQ(r.live, config::COLORS_LIGHT);

    // Switching back refills the same table with the dark colours. Each set_theme hands the hook
    // exactly one look, so two calls leave two entries in order.
    r.registry.set_theme("dark");
    EXPECT_EQ(seen_bg, "#000000");
    EXPECT_EQ(r.live, config::COLORS_DARK);
    EXPECT_EQ(r.applied, (std::vector<Appearance>{Appearance::light, Appearance::dark}));
}

// Any name other than exactly "light" selects dark, case and trailing spaces included, while
// current() reports the name unchanged. For example, "light " gives current() "light " and the
// dark palette.
TEST(ThemeRegistry, OnlyTheExactNameLightSelectsTheLightLookAndTheNameIsKeptAsGiven) {
    struct Row {
        std::string name;
        Appearance look;
    };
    const std::vector<Row> rows = {{"light", Appearance::light}, {"dark", Appearance::dark},
                                   {"Light", Appearance::dark},  {"LIGHT", Appearance::dark},
                                   {"", Appearance::dark},       {"blue", Appearance::dark},
                                   {"light ", Appearance::dark}};
    LocalRegistry r;
    EXPECT_EQ(r.registry.current(), "dark");
    for (const Row& row : rows) {
        SCOPED_TRACE("'" + row.name + "'");
        // Each row first puts the registry in the look opposite to the one it expects, so the
        // row's set_theme must really switch. For "Light", the registry goes light and must then
        // turn dark.
        r.registry.set_theme("light");  // start from the other look where it matters
        if (row.look == Appearance::light) r.registry.set_theme("dark");
        r.registry.set_theme(row.name);
        EXPECT_EQ(r.registry.current(), row.name);
        EXPECT_EQ(r.registry.appearance(), row.look);
        EXPECT_EQ(r.live, row.look == Appearance::light ? config::COLORS_LIGHT : config::COLORS_DARK);
    }
}

// Uses the process-wide registry, which other tests share, and the live application palette. A
// window lightness under 128 is read as dark and one over 128 as light.
TEST(ThemeRegistry, TheProcessWideRegistryDrivesTheLivePaletteAndTheApplicationsLook) {
    guitest::app();
    ui::initialise_ui_components();
    const config::Palette* table = &config::COLORS();
    EXPECT_EQ(ui::get_current_theme(), "dark");
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);

    ui::set_theme("light");
    EXPECT_EQ(ui::get_current_theme(), "light");
    // COLORS() keeps returning the same table after a switch; only its contents change.
    EXPECT_EQ(&config::COLORS(), table);
    EXPECT_EQ(config::COLORS(), config::COLORS_LIGHT);
    EXPECT_EQ(ui::color(Role::bg_primary), QColor("#FFFFFF"));
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_EQ(ui::appearance_mode(), Appearance::light);

    ui::set_theme("Light");
    EXPECT_EQ(config::COLORS(), config::COLORS_DARK);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    // Called again, as at the start, so the process-wide theme is set up anew before any later
    // test uses it.
    ui::initialise_ui_components();
}

// The second callback throws. set_theme lets nothing escape, the third callback still runs, and
// the palette is switched anyway.
TEST(ThemeRegistry, CallbacksRunInRegistrationOrderAndAnErrorStopsNoOne) {
    LocalRegistry r;
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0;
    r.registry.add(&a, [&] { calls.push_back("a"); });
    r.registry.add(&b, [&] {
        calls.push_back("b");
        throw std::runtime_error("repaint failed");
    });
    r.registry.add(&c, [&] { calls.push_back("c"); });

    EXPECT_NO_THROW(r.registry.set_theme("light"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.live, config::COLORS_LIGHT);
}

// A themed widget with the theme interface as its second base: a pointer to that base is not the
// object's own address.
struct Themed {
    virtual ~Themed() = default;
    virtual void on_theme_change() = 0;
};
// QFrame is the first base, so the Themed part of a Card sits at another address than the Card
// itself; the ASSERT below confirms this before the rest relies on it.
struct Card : public QFrame, public Themed {
    int repaints = 0;
    void on_theme_change() override { ++repaints; }
};
// A derived window replaces the base's repaint.
struct Window : public Card {
    // Counts calls of Window's own override. The base Card's counter staying at 0 shows that only
    // the most derived override ran.
    int own_repaints = 0;
    void on_theme_change() override { ++own_repaints; }
};

// Kept global because a plain function is registered by its address alone. The tests expect it to
// reach exactly 1 after one pass.
int free_calls = 0;
void free_repaint() { ++free_calls; }

TEST(ThemeRegistry, OneEntryPerObjectWhicheverPointerNamesIt) {
    guitest::app();
    LocalRegistry r;
    Card card;
    Themed* as_base = &card;
    ASSERT_NE(static_cast<const void*>(as_base), static_cast<const void*>(&card));

    // Three registrations of the card, two through its own address and one through its Themed
    // base, make one entry. The two of the function make another, so the registry holds 2 and each
    // is called once per pass.
    ui::register_theme_callback(&card, r.registry);
    ui::register_theme_callback(&card, r.registry);
    ui::register_theme_callback(as_base, r.registry);
    ui::register_theme_callback(&free_repaint, r.registry);
    ui::register_theme_callback(&free_repaint, r.registry);
    EXPECT_EQ(r.registry.size(), 2u);

    r.registry.set_theme("light");
    EXPECT_EQ(card.repaints, 1);
    EXPECT_EQ(free_calls, 1);

    // Removing something never registered changes nothing.
    Card stranger;
    ui::unregister_theme_callback(&stranger, r.registry);
    EXPECT_EQ(r.registry.size(), 2u);

    // Removing through the base pointer drops the entry made through &card, so removal matches the
    // whole object and not the pointer it is given.
    ui::unregister_theme_callback(as_base, r.registry);
    ui::unregister_theme_callback(&free_repaint, r.registry);
    EXPECT_EQ(r.registry.size(), 0u);
    r.registry.set_theme("dark");
    EXPECT_EQ(card.repaints, 1);
    EXPECT_EQ(free_calls, 1);
}

TEST(ThemeRegistry, TheDerivedObjectsRepaintRunsAndADestroyedObjectLeavesTheRegistry) {
    guitest::app();
    // The object is named through its widget base or through the theme interface alone.
    const std::vector<std::pair<const char*, std::function<void(Window*, ThemeRegistry&)>>> namings = {
        {"as a widget", [](Window* w, ThemeRegistry& reg) { ui::register_theme_callback(static_cast<Card*>(w), reg); }},
        {"as a themed object", [](Window* w, ThemeRegistry& reg) { ui::register_theme_callback(static_cast<Themed*>(w), reg); }},
    };
    for (const auto& [name, register_window] : namings) {
        SCOPED_TRACE(name);
        LocalRegistry r;
        // Made with new so it can be destroyed here, while the registry still lives, and the
        // registry's size then checked.
        auto* window = new Window;
        register_window(window, r.registry);
        r.registry.set_theme("light");
        EXPECT_EQ(window->own_repaints, 1);
        EXPECT_EQ(window->repaints, 0);

        delete window;
        // Nothing unregisters the window before the delete, so the registry must drop the entry on
        // its own when the object is destroyed. The later pass over the now empty registry must
        // not throw.
        ASSERT_EQ(r.registry.size(), 0u) << "a destroyed object must leave the registry";
        EXPECT_NO_THROW(r.registry.set_theme("dark"));
    }
}

// First pass: a removes c and adds d, then b removes itself. The calls are a and b, because c left
// before its turn and d, added during the pass, waits for the next one. Second pass: a runs,
// removes c again (already gone) and adds d again, giving a then d with d called only once.
TEST(ThemeRegistry, ChangesMadeDuringAPassTakeEffectSafely) {
    LocalRegistry r;
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0, d = 0;
    r.registry.add(&a, [&] {
        calls.push_back("a");
        r.registry.remove(&c);
        r.registry.add(&d, [&] { calls.push_back("d"); });
    });
    r.registry.add(&b, [&] {
        calls.push_back("b");
        r.registry.remove(&b);  // removes itself while running
    });
    r.registry.add(&c, [&] { calls.push_back("c"); });

    r.registry.set_theme("light");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"})) << "a removed entry is not called, a new one waits";
    calls.clear();
    r.registry.set_theme("dark");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "d"}));
}

// ---- The window icon ----

QColor icon_color(const QWidget& w) {
    // The icons here are filled with one colour, so the centre pixel of a 16×16 rendering stands
    // for the whole icon.
    return w.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

// The ASSERT in this helper ends only the helper, not the calling test.
void write_ico(const guitest::fs::path& path, const QColor& color) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "ICO"));
}

TEST(WindowIcon, TheThemesIconElseTheGeneralOneElseTheWindowKeepsItsIcon) {
    guitest::app();
    struct File {
        std::string name;
        QColor color;  // invalid: a file that is no icon
    };
    struct Row {
        std::vector<File> files;
        std::string current;
        std::optional<std::string> theme;
        QColor expected;
    };
    const QColor red("#FF0000"), blue("#0000FF"), yellow("#FFFF00"), green("#00FF00"), magenta("#FF00FF");
    // With no theme given, the registry's current name is used, e.g. row 0 picks icon_dark.ico and
    // gets red. In the last row, the name would form icon_/../evil.ico, which would reach evil.ico
    // through the real folder icon_. Blue shows that the general icon was used instead.
    const std::vector<Row> rows = {
        {{{"icon_dark.ico", red}, {"icon.ico", blue}}, "dark", std::nullopt, red},
        {{{"icon.ico", blue}}, "dark", "light", blue},
        {{{"icon_light.ico", yellow}, {"icon.ico", blue}}, "dark", "light", yellow},
        {{}, "dark", "dark", green},
        // A file that exists but cannot be read: no fall-back, the window keeps its icon.
        {{{"icon_dark.ico", QColor()}, {"icon.ico", blue}}, "dark", std::nullopt, green},
        // The current name is used letter for letter.
        {{{"icon_light.ico", yellow}, {"icon.ico", blue}}, "Light", std::nullopt, blue},
        {{{"icon_Light.ico", magenta}, {"icon.ico", blue}}, "Light", std::nullopt, magenta},
        // A name never leads out of the folder.
        {{{"icon_/keep", QColor()}, {"evil.ico", red}, {"icon.ico", blue}}, "dark", "/../evil", blue},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        guitest::TempDir dir("icons");
        for (const File& f : row.files) {
            const auto path = dir.path / f.name;
            // Needed because "icon_/keep" lies in a subfolder.
            guitest::fs::create_directories(path.parent_path());
            if (f.color.isValid()) {
                write_ico(path, f.color);
            } else {
                QFile file(QString::fromStdString(path.string()));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("this is not an icon");
            }
        }
        // Sets the current name, which the rows with no theme argument fall back on.
        ui::set_theme(row.current);
        QWidget window;
        // The starting icon is green, a colour no row's file uses, so an unchanged icon is told
        // apart from any file's.
        QPixmap start(16, 16);
        start.fill(green);
        window.setWindowIcon(QIcon(start));

        EXPECT_NO_THROW(ui::set_window_icon(&window, row.theme, QString::fromStdString(dir.path.string())));
        EXPECT_EQ(icon_color(window), row.expected);
    }
    // Puts the process-wide theme back after the set_theme calls above.
    ui::initialise_ui_components();
}

TEST(WindowIcon, TheShippedIconsHoldTheSevenSizes) {
    guitest::app();
    for (const char* name : {"icon.ico", "icon_dark.ico", "icon_light.ico"}) {
        SCOPED_TRACE(name);
        const QIcon icon(QString(NW_ASSETS_DIR) + "/" + name);
        QList<int> widths;
        for (const QSize& s : icon.availableSizes()) widths.append(s.width());
        // Sorted because availableSizes gives no promised order.
        std::sort(widths.begin(), widths.end());
        EXPECT_EQ(widths, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
    }
}

}  // namespace
