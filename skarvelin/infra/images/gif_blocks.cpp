#include "infra/images/gif_blocks.hpp"

#include <algorithm>

namespace skarvelin::gif {

namespace {

constexpr unsigned EXTENSION = 0x21, IMAGE = 0x2C, TRAILER = 0x3B;
constexpr unsigned COMMENT = 0xFE, APPLICATION = 0xFF;

// Application extensions that change how the picture shows: animation loops
// (Netscape's and its older twin) and an embedded colour profile.
constexpr std::string_view RENDERING_APPS[] = {"NETSCAPE2.0", "ANIMEXTS1.0", "ICCRGBG1012"};

unsigned at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

// The end of a chain of sub-blocks starting at `i`, past its terminator.
std::optional<std::size_t> skip_sub_blocks(std::string_view b, std::size_t i) {
    while (i < b.size()) {
        unsigned n = at(b, i);
        if (n == 0) return i + 1;
        i += 1 + n;
    }
    return std::nullopt;
}

std::size_t colour_table(unsigned packed) { return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0; }

}  // namespace

std::optional<std::vector<Block>> read(std::string_view b) {
    if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) return std::nullopt;
    std::vector<Block> blocks;
    std::size_t head = 13 + colour_table(at(b, 10));
    if (head > b.size()) return std::nullopt;
    blocks.push_back({Block::Kind::Head, 0, {}, b.substr(0, head)});
    for (std::size_t i = head; i < b.size();) {
        unsigned introducer = at(b, i);
        if (introducer == TRAILER) {
            blocks.push_back({Block::Kind::Trailer, 0, {}, b.substr(i, 1)});
            return blocks;
        }
        std::optional<std::size_t> end;
        Block block{Block::Kind::Extension, 0, {}, {}};
        if (introducer == EXTENSION && i + 2 <= b.size()) {
            block.label = at(b, i + 1);
            if (block.label == APPLICATION && i + 3 + 11 <= b.size() && at(b, i + 2) == 11)
                block.app = b.substr(i + 3, 11);
            end = skip_sub_blocks(b, i + 2);
        } else if (introducer == IMAGE && i + 10 <= b.size()) {
            block.kind = Block::Kind::Image;
            std::size_t data = i + 10 + colour_table(at(b, i + 9)) + 1;  // + the LZW code size
            if (data <= b.size()) end = skip_sub_blocks(b, data);
        }
        if (!end || *end > b.size()) return std::nullopt;
        block.bytes = b.substr(i, *end - i);
        blocks.push_back(block);
        i = *end;
    }
    return std::nullopt;  // no trailer: cut short
}

bool is_rendering(const Block& block) {
    if (block.kind != Block::Kind::Extension) return true;
    if (block.label == COMMENT) return false;
    if (block.label == APPLICATION)
        return std::find(std::begin(RENDERING_APPS), std::end(RENDERING_APPS), block.app) != std::end(RENDERING_APPS);
    // Graphic control (0xF9) and plain text (0x01) draw; unknown labels are
    // nobody's rendering and go.
    return block.label == 0xF9 || block.label == 0x01;
}

std::optional<std::string> without_metadata(std::string_view bytes) {
    auto blocks = read(bytes);
    if (!blocks) return std::nullopt;
    std::string out;
    bool dropped = false;
    for (const auto& block : *blocks) {
        if (is_rendering(block))
            out += block.bytes;
        else
            dropped = true;
    }
    if (!dropped) return std::nullopt;
    return out;
}

}  // namespace skarvelin::gif
