/*
 * Gathers pixels into an octree and reads averaged colours back from its leaves. process_image()
 * feeds each pixel to add_colour(), which inserts it and then merges nodes until the leaf count
 * fits. Both steps share the tree, the count and the per-level lists: create_node() puts inner
 * nodes on those lists, and reduce_once() takes them off.
 */
#include "colour_reducer.h"

#include <algorithm>

namespace imagekit {

// Count and sums stay zero in an inner node until it absorbs its children. Nodes are owned through
// children; next_reducible is a plain link between nodes of one level.
struct CColourReducer::Node {
    bool leaf = false;
    std::uint64_t pixel_count = 0;
    std::uint64_t red_sum = 0;
    std::uint64_t green_sum = 0;
    std::uint64_t blue_sum = 0;
    std::array<std::unique_ptr<Node>, 8> children;
    Node* next_reducible = nullptr;
};

// Capped at 8 because a channel has 8 bits and reducible_ has lists for levels 0 to 7.
CColourReducer::CColourReducer(unsigned max_colours, unsigned colour_bits)
    : max_colours_(max_colours), colour_bits_(std::min(colour_bits, 8u)) {}

CColourReducer::~CColourReducer() = default;

CColourReducer::Node* CColourReducer::create_node(unsigned level) {
    auto* node = new Node;
    if (level == colour_bits_) {
        node->leaf = true;
        ++leaf_count_;
    } else {
        node->next_reducible = reducible_[level];
        reducible_[level] = node;
    }
    return node;
}

void CColourReducer::insert(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::unique_ptr<Node>* slot = &root_;
    for (unsigned level = 0;; ++level) {
        if (!*slot) slot->reset(create_node(level));
        Node* node = slot->get();
        if (node->leaf) {
            ++node->pixel_count;
            node->red_sum += red;
            node->green_sum += green;
            node->blue_sum += blue;
            return;
        }
        const unsigned shift = 7 - level;
        // Red 200, green 100, blue 50 give bits 1, 0, 0 at level 0, hence child 4, then 1, 1, 0 at
        // level 1, hence child 6.
        const unsigned child = ((red >> shift) & 1u) << 2 | ((green >> shift) & 1u) << 1 |
                               ((blue >> shift) & 1u);
        slot = &node->children[child];
    }
}

bool CColourReducer::reduce_once() {
    unsigned level = colour_bits_ > 0 ? colour_bits_ - 1 : 0;
    while (level > 0 && reducible_[level] == nullptr) --level;
    Node* node = reducible_[level];
    if (node == nullptr) return false;
    reducible_[level] = node->next_reducible;
    node->next_reducible = nullptr;

    unsigned children = 0;
    // No deeper level has a reducible node, so each child is a leaf and can be dropped once its
    // sums are taken.
    for (std::unique_ptr<Node>& child : node->children) {
        if (!child) continue;
        node->pixel_count += child->pixel_count;
        node->red_sum += child->red_sum;
        node->green_sum += child->green_sum;
        node->blue_sum += child->blue_sum;
        child.reset();
        ++children;
    }
    node->leaf = true;
    // The children go and one leaf appears: three children lower the count by 2, a single child by
    // 0. insert() gives each new inner node a child at once, so this cannot wrap.
    leaf_count_ -= children - 1;
    return true;
}

void CColourReducer::add_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    insert(red, green, blue);
    // One merge may free nothing, hence the loop. With a maximum of 0 it ends once the root itself
    // is a leaf.
    while (leaf_count_ > max_colours_ && reduce_once()) {
    }
}

bool CColourReducer::process_image(const Image& image) {
    if (image.empty()) return false;
    for (int y = 0; y < image.height(); ++y) {
        if (image.bits_per_pixel() == 24) {
            const std::uint8_t* p = image.row(y);
            for (int x = 0; x < image.width(); ++x, p += 3) add_colour(p[2], p[1], p[0]);
        } else {
            for (int x = 0; x < image.width(); ++x) {
                const PaletteEntry c = image.colour_at(x, y);
                add_colour(c.red, c.green, c.blue);
            }
        }
    }
    return true;
}

std::vector<PaletteEntry> CColourReducer::colour_table() const {
    std::vector<PaletteEntry> table;
    table.reserve(leaf_count_);
    auto walk = [&table](const Node& node, auto& self) -> void {
        if (node.leaf) {
            // Not zero: insert() counts a pixel in each leaf it creates, and merged leaves add up
            // such counts.
            const std::uint64_t n = node.pixel_count;
            table.push_back({static_cast<std::uint8_t>(node.blue_sum / n),
                             static_cast<std::uint8_t>(node.green_sum / n),
                             static_cast<std::uint8_t>(node.red_sum / n), 0});
            return;
        }
        for (const std::unique_ptr<Node>& child : node.children)
            if (child) self(*child, self);
    };
    if (root_) walk(*root_, walk);
    return table;
}

}  // namespace imagekit
