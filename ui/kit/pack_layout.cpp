/*
 * Places a parent's children in the order they were packed, each taking a parcel off one side of
 * the remaining cavity. A top or bottom widget gets the full cavity width and its requested height
 * plus pady; a left or right widget gets the full height and its width plus padx. Expanding
 * widgets also take a share of the leftover space from x_expansion or y_expansion, and each widget
 * is then sized inside its parcel by fill and positioned by anchor. pack() creates the layout on
 * the parent at first use; packing a widget again replaces its options but keeps its place in the
 * order.
 */
#include "ui/kit/pack_layout.h"

#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace kit {

namespace {

bool vertical(Side side) { return side == Side::top || side == Side::bottom; }
bool fills_x(Fill f) { return f == Fill::x || f == Fill::both; }
bool fills_y(Fill f) { return f == Fill::y || f == Fill::both; }

// options points into entries_ and is valid only for one setGeometry pass.
struct Placed {
    QSize req;  // requested size without margins
    const Pack* options;
};

// The extra width the widget at `from` gets when it expands: what the widgets from it on leave
// of the cavity, shared by those of them packed left or right that expand, and never more than
// any widget stacked after it leaves.
int x_expansion(const std::vector<Placed>& items, std::size_t from, int cavity_width) {
    // For example, with a cavity of 300 and, from this widget on: an expanding left widget of 50,
    // a top widget of 260, and a left widget of 100. The top widget gives min(300, (250 - 260) /
    // 1) = -10, the end gives 150, so the result is max(-10, 0) = 0: no extra width, because the
    // top widget needs that width.
    int min_expand = cavity_width;
    int expanding = 0;
    for (std::size_t i = from; i < items.size(); ++i) {
        const Placed& p = items[i];
        const int child_width = p.req.width() + p.options->padx.total();
        if (vertical(p.options->side)) {
            // A top or bottom widget packed later still needs its own width in what the expanding
            // widgets leave.
            if (expanding > 0) min_expand = std::min(min_expand, (cavity_width - child_width) / expanding);
        } else {
            cavity_width -= child_width;
            if (p.options->expand) ++expanding;
        }
    }
    if (expanding > 0) min_expand = std::min(min_expand, cavity_width / expanding);
    // A negative share, meaning the widgets already overflow, gives no expansion.
    return std::max(min_expand, 0);
}

// The same along the height, for widgets stacked at the top or bottom.
int y_expansion(const std::vector<Placed>& items, std::size_t from, int cavity_height) {
    int min_expand = cavity_height;
    int expanding = 0;
    for (std::size_t i = from; i < items.size(); ++i) {
        const Placed& p = items[i];
        const int child_height = p.req.height() + p.options->pady.total();
        if (!vertical(p.options->side)) {
            if (expanding > 0) min_expand = std::min(min_expand, (cavity_height - child_height) / expanding);
        } else {
            cavity_height -= child_height;
            if (p.options->expand) ++expanding;
        }
    }
    if (expanding > 0) min_expand = std::min(min_expand, cavity_height / expanding);
    return std::max(min_expand, 0);
}

}  // namespace

// No margins and no spacing, so the only space between widgets is their padx and pady.
PackLayout::PackLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// The layout owns its items; takeAt removes an item from entries_ without deleting it.
PackLayout::~PackLayout() {
    for (Entry& e : entries_) delete e.item;
}

void PackLayout::pack(QWidget* w, const Pack& options) {
    // Packing a widget again keeps its position in the order and only replaces its options.
    for (Entry& e : entries_) {
        if (e.item->widget() == w) {
            e.options = options;
            invalidate();
            return;
        }
    }
    addChildWidget(w);
    entries_.push_back({new QWidgetItem(w), options});
    invalidate();
}

Pack PackLayout::options(const QWidget* w) const {
    for (const Entry& e : entries_)
        if (e.item->widget() == w) return e.options;
    return {};
}

// Items added through QLayout's own addItem get default Pack options.
void PackLayout::addItem(QLayoutItem* item) { entries_.push_back({item, Pack{}}); }

int PackLayout::count() const { return static_cast<int>(entries_.size()); }

QLayoutItem* PackLayout::itemAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return entries_[static_cast<std::size_t>(index)].item;
}

QLayoutItem* PackLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    invalidate();
    return item;
}

// Left and right widgets add up in width, while top and bottom widgets add up in height, and each
// must fit beside what was packed before it. For example, a left widget of 50 followed by a top
// widget of 100 gives a width of max(100 + 50, 50) = 150.
QSize PackLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    int width = m.left() + m.right();
    int height = m.top() + m.bottom();
    int max_width = width;
    int max_height = height;
    for (const Entry& e : entries_) {
        if (e.item->isEmpty()) continue;
        const QSize req = e.item->sizeHint();
        const int w = req.width() + e.options.padx.total();
        const int h = req.height() + e.options.pady.total();
        if (vertical(e.options.side)) {
            max_width = std::max(max_width, w + width);
            height += h;
        } else {
            max_height = std::max(max_height, h + height);
            width += w;
        }
    }
    return {std::max(max_width, width), std::max(max_height, height)};
}

// A zero minimum lets the parent shrink below the hint; parcels are then clipped in setGeometry.
QSize PackLayout::minimumSize() const { return {0, 0}; }

Qt::Orientations PackLayout::expandingDirections() const { return {}; }

void PackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect cavity0 = rect.marginsRemoved(contentsMargins());

    std::vector<Placed> items;
    std::vector<QLayoutItem*> placed_items;
    for (const Entry& e : entries_) {
        // Empty items, such as hidden widgets, take no parcel and have no effect on expansion.
        if (e.item->isEmpty()) continue;
        items.push_back({e.item->sizeHint(), &e.options});
        placed_items.push_back(e.item);
    }

    int cx = cavity0.x(), cy = cavity0.y(), cw = cavity0.width(), ch = cavity0.height();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Placed& p = items[i];
        const Pack& o = *p.options;
        int fx, fy, fw, fh;  // the parcel
        if (vertical(o.side)) {
            fw = cw;
            fh = p.req.height() + o.pady.total();
            if (o.expand) fh += y_expansion(items, i, ch);
            ch -= fh;
            // Once the cavity runs out, this parcel is cut to what is left, and any later parcel
            // along this axis gets 0.
            if (ch < 0) {
                fh += ch;
                ch = 0;
            }
            fx = cx;
            if (o.side == Side::top) {
                fy = cy;
                cy += fh;
            } else {
                // A bottom parcel sits at the bottom of what remains; cy stays put because ch has
                // already shrunk.
                fy = cy + ch;
            }
        } else {
            fh = ch;
            fw = p.req.width() + o.padx.total();
            if (o.expand) fw += x_expansion(items, i, cw);
            cw -= fw;
            if (cw < 0) {
                fw += cw;
                cw = 0;
            }
            fy = cy;
            if (o.side == Side::left) {
                fx = cx;
                cx += fw;
            } else {
                fx = cx + cw;
            }
        }

        const int room_w = fw - o.padx.total();
        const int room_h = fh - o.pady.total();
        int w = p.req.width();
        int h = p.req.height();
        // A widget larger than its room is shrunk to fit, whatever its fill.
        if (fills_x(o.fill) || w > room_w) w = room_w;
        if (fills_y(o.fill) || h > room_h) h = room_h;

        int x;
        if (o.anchor & Qt::AlignLeft) x = fx + o.padx.before;
        else if (o.anchor & Qt::AlignRight) x = fx + fw - w - o.padx.after;
        else x = fx + (o.padx.before + fw - w - o.padx.after) / 2;
        int y;
        if (o.anchor & Qt::AlignTop) y = fy + o.pady.before;
        else if (o.anchor & Qt::AlignBottom) y = fy + fh - h - o.pady.after;
        else y = fy + (o.pady.before + fh - h - o.pady.after) / 2;

        // Room that went negative because of the clipping above is clamped to a size of 0.
        placed_items[i]->setGeometry(QRect(x, y, std::max(w, 0), std::max(h, 0)));
    }
}

// Throws std::logic_error when w is null or has no parent, or when the parent already has a layout
// of another kind; a new PackLayout(parent) installs itself as the parent's layout.
void pack(QWidget* w, const Pack& options) {
    QWidget* parent = w ? w->parentWidget() : nullptr;
    if (!parent) throw std::logic_error("kit::pack: the widget has no parent");
    auto* layout = dynamic_cast<PackLayout*>(parent->layout());
    if (!layout) {
        if (parent->layout()) throw std::logic_error("kit::pack: the parent has a layout of another kind");
        layout = new PackLayout(parent);
    }
    layout->pack(w, options);
}

}  // namespace kit
