// Loads one of the web-platform-tests URL data files: a JSON array whose
// string items are comments and whose objects are test cases.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <simdjson.h>

namespace url_test {

class WptData {
  public:
    explicit WptData(const std::string& file_name) {
        const std::string path = std::string(WPT_URL_DIR) + "/" + file_name;
        std::string text;
        if (!read_file(path, text)) {
            error_ = "cannot read " + path;
            return;
        }
        json_ = simdjson::padded_string(replace_lone_surrogates(text));
        simdjson::dom::array items;
        if (parser_.parse(json_).get_array().get(items) != simdjson::SUCCESS) {
            error_ = "not a JSON array: " + path;
            return;
        }
        for (simdjson::dom::element item : items) {
            if (item.is_object()) cases_.push_back(item.get_object().value());
        }
    }

    const std::string& error() const { return error_; }
    const std::vector<simdjson::dom::object>& cases() const { return cases_; }

  private:
    static bool read_file(const std::string& path, std::string& text) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
        return true;
    }

    // Some inputs hold lone UTF-16 surrogates ("\ud900"), which a JSON
    // parser producing UTF-8 rejects. A browser turns each into U+FFFD before
    // parsing the URL, so the data is read the same way.
    static std::string replace_lone_surrogates(const std::string& text) {
        const auto escape_at = [&](std::size_t i, unsigned& unit) {
            if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
            unit = static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
            return true;
        };
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] != '\\') {
                out += text[i++];
                continue;
            }
            unsigned unit = 0;
            if (!escape_at(i, unit)) {  // another escape: copy it whole
                out.append(text, i, 2);
                i += 2;
                continue;
            }
            unsigned next = 0;
            if (unit >= 0xD800 && unit <= 0xDBFF && escape_at(i + 6, next) && next >= 0xDC00 &&
                next <= 0xDFFF) {
                out.append(text, i, 12);  // a proper pair
                i += 12;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                out += "\\uFFFD";
                i += 6;
            } else {
                out.append(text, i, 6);
                i += 6;
            }
        }
        return out;
    }

    simdjson::padded_string json_;
    simdjson::dom::parser parser_;
    std::vector<simdjson::dom::object> cases_;
    std::string error_;
};

// The string member `key`, or nothing when it is absent or null.
inline std::optional<std::string> string_member(simdjson::dom::object object, const char* key) {
    std::string_view value;
    if (object[key].get_string().get(value) != simdjson::SUCCESS) return std::nullopt;
    return std::string(value);
}

inline bool bool_member(simdjson::dom::object object, const char* key) {
    bool value = false;
    return object[key].get_bool().get(value) == simdjson::SUCCESS && value;
}

}  // namespace url_test
