// A strict JSON reader (RFC 8259) for the page's command calls. Strings
// written without escapes come back as views into the input text, so a
// megabyte base64 argument is scanned once and never copied; the input must
// outlive the document. Numbers keep the kind of their literal: an integer
// (64-bit signed or unsigned, or too large for either) is never confused
// with a fraction or exponent ("1.0", "1e2").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "webshell/core/result.h"

namespace webshell::json {

enum class Type : std::uint8_t { Null, Boolean, Number, String, Array, Object };

enum class NumberKind : std::uint8_t {
    Int64,       // an integer literal that fits int64_t
    Uint64,      // an integer literal above INT64_MAX that fits uint64_t
    BigInteger,  // an integer literal outside both ranges
    Fraction,    // a literal with a fraction or an exponent
};

namespace detail {

struct Node {
    std::string_view text;  // a string's contents, a number's literal
    std::uint64_t bits = 0;  // Int64 / Uint64 value, or the boolean
    double number = 0;       // every number, as a double
    std::uint32_t end = 0;   // index one past this value's subtree
    std::uint32_t size = 0;  // elements of an array, members of an object
    Type type = Type::Null;
    NumberKind kind = NumberKind::Int64;
};

}  // namespace detail

class Member;

// One value of a parsed document. Cheap to copy; valid while its document is.
class Value {
  public:
    Type type() const { return node().type; }
    bool is_null() const { return type() == Type::Null; }
    bool is_boolean() const { return type() == Type::Boolean; }
    bool is_number() const { return type() == Type::Number; }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }

    bool boolean() const { return node().bits != 0; }
    NumberKind number_kind() const { return node().kind; }
    // Only for the kinds Int64 and Uint64 respectively.
    std::int64_t int64() const { return static_cast<std::int64_t>(node().bits); }
    std::uint64_t uint64() const { return node().bits; }
    // Any number as the nearest double.
    double number() const { return node().number; }
    // A number's literal exactly as written.
    std::string_view literal() const { return node().text; }
    // A string's contents, unescaped, valid UTF-8.
    std::string_view string() const { return node().text; }

    // Elements of an array or members of an object.
    std::size_t size() const { return node().size; }

    // The first member named `key` of an object; nullopt for other types.
    std::optional<Value> find(std::string_view key) const;

    class ElementIterator;
    class MemberIterator;
    template <class It>
    struct Range {
        It first, last;
        It begin() const { return first; }
        It end() const { return last; }
    };
    // Empty for anything but an array / an object.
    Range<ElementIterator> elements() const;
    Range<MemberIterator> members() const;

  private:
    friend class Document;
    friend class Member;
    Value(const detail::Node* nodes, std::uint32_t index) : nodes_(nodes), index_(index) {}
    const detail::Node& node() const { return nodes_[index_]; }

    const detail::Node* nodes_;
    std::uint32_t index_;
};

class Member {
  public:
    std::string_view key() const { return Value(nodes_, index_).string(); }
    Value value() const { return Value(nodes_, index_ + 1); }

  private:
    friend class Value;
    Member(const detail::Node* nodes, std::uint32_t index) : nodes_(nodes), index_(index) {}
    const detail::Node* nodes_;
    std::uint32_t index_;  // the key's node; the value follows it
};

class Value::ElementIterator {
  public:
    Value operator*() const { return Value(nodes_, index_); }
    ElementIterator& operator++() {
        index_ = nodes_[index_].end;
        return *this;
    }
    bool operator==(const ElementIterator& other) const { return index_ == other.index_; }

  private:
    friend class Value;
    ElementIterator(const detail::Node* nodes, std::uint32_t index) : nodes_(nodes), index_(index) {}
    const detail::Node* nodes_;
    std::uint32_t index_;
};

class Value::MemberIterator {
  public:
    Member operator*() const { return Member(nodes_, index_); }
    MemberIterator& operator++() {
        index_ = nodes_[index_ + 1].end;
        return *this;
    }
    bool operator==(const MemberIterator& other) const { return index_ == other.index_; }

  private:
    friend class Value;
    MemberIterator(const detail::Node* nodes, std::uint32_t index) : nodes_(nodes), index_(index) {}
    const detail::Node* nodes_;
    std::uint32_t index_;
};

struct Limits {
    std::size_t max_depth = 1024;  // nested arrays and objects
};

class Document {
  public:
    // Parses all of `text`: one value with optional white space around it.
    // Errors read "invalid JSON at byte N: REASON".
    static Result<Document> parse(std::string_view text, Limits limits = {});
    // A temporary string would leave the document's views dangling.
    template <class S>
        requires std::is_same_v<S, std::string>
    static Result<Document> parse(S&& text, Limits limits = {}) = delete;

    Value root() const { return Value(nodes_.data(), 0); }

  private:
    friend class Parser;
    std::vector<detail::Node> nodes_;
    std::unique_ptr<char[]> unescaped_;  // strings that had escapes
};

}  // namespace webshell::json
