// Test support: reads a dictionary text back into styles and brushes, accepting only the exact
// form the writer must produce, so a stray character anywhere is reported with its offset.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ThemeTest {

struct Setter {
    std::string property;
    std::string value;  // "#aarrggbb", or the thickness in decimal
    bool operator==(const Setter&) const = default;
};

struct Style {
    std::string key;
    std::string type;
    std::vector<Setter> setters;
};

struct Brush {
    std::string key;
    std::string color;
};

struct Dictionary {
    std::vector<Style> styles;
    std::vector<Brush> brushes;
    std::string error;  // empty when the whole text was read
};

inline constexpr std::string_view kStartTag =
    "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
    "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">";

// One forward pass with pos_ as the cursor: Take moves it past an expected piece, Until up to a
// stop character, and nothing moves it back. A reader serves one Read; a second would start where
// the first ended.
class DictionaryReader {
public:
    explicit DictionaryReader(std::wstring_view text) {
        // One char for each wide character keeps the offsets in errors equal to those in the text.
        for (wchar_t c : text) text_ += c < 128 ? static_cast<char>(c) : '?';
    }

    Dictionary Read() {
        Dictionary d;
        if (!Take(kStartTag)) return Fail(d, "start tag");
        while (pos_ < text_.size()) {
            // The indentation is part of each piece, and no line break is accepted between
            // elements.
            if (Take("  <Style x:Key=\"")) {
                Style s;
                s.key = Until('"');
                if (!Take("\" TargetType=\"{x:Type ")) return Fail(d, "TargetType");
                s.type = Until('}');
                if (!Take("}\">")) return Fail(d, "style start tag end");
                // A style without setters is accepted.
                while (Take("    <Setter Property=\"")) {
                    Setter setter;
                    setter.property = Until('"');
                    if (!Take("\"><Setter.Value>")) return Fail(d, "setter value");
                    if (Take("<SolidColorBrush Color=\"")) {
                        setter.value = Until('"');
                        if (!Take("\"/>")) return Fail(d, "setter brush");
                    } else {
                        setter.value = Until('<');
                    }
                    if (!Take("</Setter.Value></Setter>")) return Fail(d, "setter end");
                    s.setters.push_back(std::move(setter));
                }
                if (!Take("  </Style>")) return Fail(d, "style end tag");
                d.styles.push_back(std::move(s));
            } else if (Take("  <SolidColorBrush x:Key=\"")) {
                Brush b;
                b.key = Until('"');
                if (!Take("\" Color=\"")) return Fail(d, "brush colour");
                b.color = Until('"');
                if (!Take("\"/>")) return Fail(d, "brush end");
                d.brushes.push_back(std::move(b));
            } else if (Take("</ResourceDictionary>") && pos_ == text_.size()) {
                return d;
            } else {
                // Also reached when text follows the end tag; Take has moved pos_ by then, so the
                // offset points just behind the tag.
                return Fail(d, "a style, a brush or the end tag");
            }
        }
        // The text ran out after the start tag or a complete element.
        return Fail(d, "the end tag");
    }

private:
    bool Take(std::string_view piece) {
        // A remainder shorter than the piece compares unequal, so running out of text is an
        // ordinary mismatch.
        if (text_.compare(pos_, piece.size(), piece) != 0) return false;
        pos_ += piece.size();
        return true;
    }
    std::string Until(char stop) {
        // Without a stop character this takes the whole rest, and the Take that follows fails. The
        // stop itself is left for that Take.
        const size_t end = std::min(text_.find(stop, pos_), text_.size());
        std::string out = text_.substr(pos_, end - pos_);
        pos_ = end;
        return out;
    }
    // Styles and brushes finished before the error stay in the result; the one being read is lost.
    Dictionary Fail(Dictionary& d, const char* expected) {
        d.error = "expected " + std::string(expected) + " at offset " + std::to_string(pos_);
        return d;
    }

    std::string text_;
    size_t pos_ = 0;
};

inline Dictionary ReadDictionary(std::wstring_view text) { return DictionaryReader(text).Read(); }

}  // namespace ThemeTest
