// Octree colour quantisation: builds a colour table of at most a given number of colours
// from the pixels of a picture.
//
// Each tree level splits the colour cube by one bit of red, green and blue, most significant
// bit first; leaves sit at the level equal to the number of significant bits, so colours that
// differ only below those bits share a leaf. Whenever a pixel leaves more leaves than
// allowed, the tree is reduced: the node last put on the deepest non-empty list of reducible
// nodes absorbs its children and becomes a leaf.
#pragma once

#include "image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace imagekit {

class CColourReducer {
public:
    // colour_bits above 7 is taken as 8.
    CColourReducer(unsigned max_colours, unsigned colour_bits);
    ~CColourReducer();
    CColourReducer(const CColourReducer&) = delete;
    CColourReducer& operator=(const CColourReducer&) = delete;

    // Adds every pixel, row by row from the top and left to right, reducing the tree after
    // each one. Paletted pixels count with their palette colour. False for an empty picture.
    bool process_image(const Image& image);

    // Adds one colour and reduces the tree until it holds no more than the maximum of leaves.
    void add_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    unsigned leaf_count() const { return leaf_count_; }

    // One entry per leaf, depth first with children in order 0 to 7: the average colour of the
    // leaf's pixels (integer division), blue, green, red and a 0 byte.
    std::vector<PaletteEntry> colour_table() const;

private:
    struct Node;

    Node* create_node(unsigned level);
    void insert(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    bool reduce_once();

    std::unique_ptr<Node> root_;
    unsigned leaf_count_ = 0;
    unsigned max_colours_;
    unsigned colour_bits_;
    std::array<Node*, 8> reducible_{};  // head of the list of reducible nodes of each level
};

}  // namespace imagekit
