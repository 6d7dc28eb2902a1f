/*
 * Turns a program's output into a grid of cells that tests can query. feed() runs the bytes
 * through a scanner that holds back an escape sequence until it can tell what it is, rewrites the
 * conceal parameters of SGR sequences and hands the other bytes to libvterm as they came. The
 * scanner's state and a UTF-8 character cut in two are kept between feeds, so the output may
 * arrive in pieces of any size. The queries read libvterm's present state and turn the 1-based
 * positions of the tests into its 0-based ones.
 */
#include "harness/screen.hpp"

#include <vterm.h>

#include <cstdint>
#include <stdexcept>

namespace {

// This libvterm keeps no conceal attribute and drops SGR 8. The game never
// selects an alternative font, so concealment is carried on font 9 instead:
// feed() rewrites SGR 8 to 19 and SGR 28 to 10, and a cell on font 9 reads
// back as concealed.
constexpr int CONCEAL_FONT = 9;
// Bound on the bytes held for one CSI sequence, ESC and '[' included. A longer one is passed on as
// it came, conceal parameters too, so pending_ cannot grow without end.
constexpr std::size_t MAX_CSI = 64;

// libvterm calls this with each piece of a reply. answers is the address of the Screen's answers_,
// given in the constructor, so a Screen must stay where it was made.
void keep_answer(const char* bytes, size_t length, void* answers) {
    static_cast<std::string*>(answers)->append(bytes, length);
}

// The first byte carries the length and the top bits, each later byte six more bits: 0xE9 becomes
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The default is tested first, because a default colour in libvterm still holds an indexed or RGB
// value, which would be reported instead of -1.
int colour_index(const VTermColor& c, bool is_default) {
    if (is_default) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;
}

// Rewrites the conceal parameters of one SGR parameter list; colour
// arguments of 38/48 are skipped so that 38;5;8 stays a colour.
std::string rewrite_sgr(std::string_view params) {
    // "1;8;38;5;8" becomes "1;19;38;5;8": the first 8 is conceal, while 38 sets extended, 5 sets
    // skip to 1, and the last 8 is copied as a palette index.
    std::string out;
    int skip = 0;
    bool extended = false;  // previous parameter was 38 or 48
    for (;;) {
        std::size_t end = params.find(';');
        std::string_view p = params.substr(0, end);
        std::string_view piece = p;
        if (skip > 0) {
            --skip;
        } else if (extended) {
            extended = false;
            // After 38 or 48, a 5 is followed by one palette index and a 2 by three colour
            // components. Those are copied unread, so a component of 28 is not taken for the end
            // of concealment.
            if (p == "5")
                skip = 1;
            else if (p == "2")
                skip = 3;
        } else if (p == "38" || p == "48") {
            extended = true;
        } else if (p == "8") {
            piece = "19";
        } else if (p == "28") {
            piece = "10";
        }
        out.append(piece);
        // An empty list, as in ESC [ m, makes one pass and comes out empty, so a plain reset stays
        // one.
        if (end == std::string_view::npos) break;
        out.push_back(';');
        params.remove_prefix(end + 1);
    }
    return out;
}

// Where the bytes end inside a UTF-8 character: the offset of its lead, else the length.
std::size_t cut_character(std::string_view bytes) {
    // Steps back over the continuation bytes (10xxxxxx) at the end, four at most, to the byte that
    // should lead them.
    std::size_t lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) return bytes.size();
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    // The length the lead byte announces; 0 for ASCII, a stray continuation byte or an impossible
    // lead, so that none of these is held back. For 'a', 0xE2, 0x82 the lead at offset 1 announces
    // 3 bytes and 2 are there, so the result is 1.
    const std::size_t length = first >= 0xF8 ? 0 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    return bytes.size() - (lead - 1) < length ? lead - 1 : bytes.size();
}

}  // namespace

Screen::Screen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vt_, 1);
    // Answer-back (device reports) is kept for a session that gives it to the program.
    vterm_output_set_callback(vt_, keep_answer, &answers_);
    screen_ = vterm_obtain_screen(vt_);
    // The reset has to follow the choice of UTF-8, which takes effect only with it.
    vterm_screen_reset(screen_, 1);
}

// Once the delegated constructor is done the object counts as built, so the destructor frees vt_
// even if feed() throws.
Screen::Screen(int rows, int cols, std::string_view bytes) : Screen(rows, cols) { feed(bytes); }

Screen::~Screen() { vterm_free(vt_); }

// The hard reset also clears the screen and homes the cursor, so the mode has to be chosen before
// the output that a test wants to look at.
void Screen::set_utf8(bool on) {
    utf8_ = on;
    held_.clear();
    vterm_set_utf8(vt_, on ? 1 : 0);
    // The state takes its decoding at a reset.
    vterm_screen_reset(screen_, 1);
}

std::string Screen::take_answers() {
    std::string taken;
    taken.swap(answers_);
    return taken;
}

void Screen::end_csi(std::string& out, char final_byte) {
    // pending_ holds ESC '[' and the parameter/intermediate bytes.
    std::string_view params = std::string_view(pending_).substr(2);
    // Private markers, colons and intermediate bytes make a sequence something other than a simple
    // SGR list; it then goes through unchanged, even when it ends in 'm'.
    bool plain = params.find_first_not_of("0123456789;") == std::string_view::npos;
    if (final_byte == 'm' && plain) {
        out += "\x1b[";
        out += rewrite_sgr(params);
    } else {
        out += pending_;
    }
    out += final_byte;
    pending_.clear();
    scan_ = Scan::TEXT;
}

void Screen::feed(std::string_view bytes) {
    std::string out;
    // The bytes held from the last feed go first, so that a cut character is joined with its rest
    // in one write.
    out.swap(held_);
    out.reserve(out.size() + bytes.size() + 8);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        switch (scan_) {
        case Scan::TEXT:
            if (b == 0x1B) {
                pending_.assign(1, ch);
                scan_ = Scan::ESCAPE;
            } else {
                out += ch;
            }
            break;
        case Scan::ESCAPE:
            if (b == '[') {
                pending_ += ch;
                scan_ = Scan::CSI;
            } else if (b == 0x1B) {
                // The first ESC is passed on, and pending_, which still holds one ESC, now stands
                // for the second.
                out += pending_;
            } else {
                // Sequences without '[', such as ESC 7 or ESC # 6, need no rewriting; whatever
                // follows their second byte passes as text.
                out += pending_;
                out += ch;
                pending_.clear();
                scan_ = Scan::TEXT;
            }
            break;
        case Scan::CSI:
            // A byte from 0x40 to 0x7E ends a CSI sequence; 0x20 to 0x3F are its parameters and
            // intermediates.
            if (b >= 0x40 && b <= 0x7E) {
                end_csi(out, ch);
            } else if (b >= 0x20 && b <= 0x3F && pending_.size() < MAX_CSI) {
                pending_ += ch;
            } else {
                // Anything unusual goes through untouched; libvterm copes with it.
                out += pending_;
                pending_.clear();
                // An ESC inside a sequence breaks it off and starts a new one, which must be
                // scanned from its beginning or its conceal parameter would be missed.
                if (b == 0x1B) {
                    pending_.assign(1, ch);
                    scan_ = Scan::ESCAPE;
                } else {
                    out += ch;
                    scan_ = Scan::TEXT;
                }
            }
            break;
        }
    }
    if (utf8_) {
        // A character cut by the end of the feed waits for its rest.
        const std::size_t cut = cut_character(out);
        held_.assign(out, cut, std::string::npos);
        out.resize(cut);
    }
    // There is nothing to write when the whole feed went into pending_ or held_.
    if (!out.empty()) vterm_input_write(vt_, out.data(), out.size());
}

Cell Screen::cell(int row, int col) const {
    Cell c;
    c.text.push_back(' ');
    if (row < 1 || row > rows_ || col < 1 || col > cols_) return c;
    VTermScreenCell vc{};
    VTermPos pos{row - 1, col - 1};
    if (vterm_screen_get_cell(screen_, pos, &vc) == 0) return c;
    // A first character of 0 is an empty cell and UINT32_MAX the right half of a wide glyph; both
    // keep the blank.
    if (vc.chars[0] != 0 && vc.chars[0] != UINT32_MAX) {
        std::string glyph;
        // Combining characters follow the base character in the same cell, so the text of one cell
        // can be several code points.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i) append_utf8(glyph, vc.chars[i]);
        c.text = std::move(glyph);
    }
    c.bold = vc.attrs.bold != 0;
    c.blink = vc.attrs.blink != 0;
    c.reverse = vc.attrs.reverse != 0;
    c.underline = vc.attrs.underline != 0;
    c.conceal = vc.attrs.font == CONCEAL_FONT;
    c.fg = colour_index(vc.fg, VTERM_COLOR_IS_DEFAULT_FG(&vc.fg));
    c.bg = colour_index(vc.bg, VTERM_COLOR_IS_DEFAULT_BG(&vc.bg));
    return c;
}

std::string Screen::text(int row, int col, int length) const {
    std::string out;
    if (row < 1 || row > rows_) return out;
    for (int c = col; c < col + length; ++c) {
        if (c < 1 || c > cols_) continue;
        // The right half of a wide glyph is already covered by the glyph.
        if (c > col) {
            // If the range itself starts on a right half, the glyph lies outside it, and cell()
            // gives a blank instead.
            VTermScreenCell vc{};
            if (vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &vc) != 0 && vc.chars[0] == UINT32_MAX)
                continue;
        }
        out += cell(row, c).text;
    }
    return out;
}

std::string Screen::row_text(int row) const { return text(row, 1, cols_); }

int Screen::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int Screen::cursor_col() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

bool Screen::double_width(int row) const {
    if (row < 1 || row > rows_) return false;
    const VTermLineInfo* info = vterm_state_get_lineinfo(vterm_obtain_state(vt_), row - 1);
    return info != nullptr && info->doublewidth != 0;
}

void Screen::resize(int rows, int cols) {
    // rows_ and cols_ bound the queries, so they must change together with libvterm's own size.
    vterm_set_size(vt_, rows, cols);
    rows_ = rows;
    cols_ = cols;
}

bool Screen::contains(std::string_view needle) const {
    for (int r = 1; r <= rows_; ++r) {
        if (row_text(r).find(needle) != std::string::npos) return true;
    }
    return false;
}

std::string Screen::dump() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) {
        if (r < 10) out += ' ';
        out += std::to_string(r);
        // '#' in place of the left frame marks a double-width row.
        out += double_width(r) ? '#' : '|';
        out += row_text(r);
        out += "|\n";
    }
    out += "cursor at row " + std::to_string(cursor_row()) + ", column " + std::to_string(cursor_col()) + "\n";
    return out;
}
