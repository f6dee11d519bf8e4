/*
 * Turns a directory of publisher settings into one PublisherSetting holding a signer name, root
 * certificates and OpenPGP keys. Reading and parsing are separate steps joined by a list of paths
 * and contents, so parsing does not touch the disk and works on a list from any source. The path
 * of a file decides how it is parsed, and a path outside the layout fails the whole set. Rules
 * that span several files are checked after the last one, and `configured` is set only once they
 * hold.
 */
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "handles/openssl_handles.h"
#include "update/signature/openpgp.h"
#include "update/signature/publisher_files.h"

namespace kivro::signature {
namespace {

using webshell::error;

constexpr uintmax_t kMaxFileSize = 1024 * 1024;
constexpr std::string_view kNameFile = "authenticode/publisher-name.txt";
constexpr std::string_view kRootsDir = "authenticode/roots/";
constexpr std::string_view kTimestampRootsDir = "authenticode/timestamp-roots/";
constexpr std::string_view kOpenPgpDir = "openpgp/";

webshell::Error file_error(const std::string& path, std::string_view what) {
    return error(path + ": " + std::string(what));
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A plain file name directly inside `dir` ending with `suffix`.
bool direct_child(std::string_view path, std::string_view dir, std::string_view suffix) {
    if (!starts_with(path, dir)) return false;
    std::string_view name = path.substr(dir.size());
    // The name must be longer than the suffix, so a file called just ".pem" is refused. The search
    // for '/' keeps out deeper files: "authenticode/roots/old/a.pem" leaves "old/a.pem".
    return name.size() > suffix.size() && ends_with(name, suffix) && name.find('/') == std::string_view::npos;
}

size_t count_occurrences(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each certificate of a PEM file, re-encoded one per text. Every PEM block in
// the file must be a certificate that parses.
webshell::Result<std::vector<std::string>> parse_certificates(const PublisherFile& f) {
    // The buffer is read in place, so `f` must outlive `in`. read_publisher_files caps a file at
    // kMaxFileSize, well within the range of int.
    webshell::BioPtr in(BIO_new_mem_buf(f.content.data(), static_cast<int>(f.content.size())));
    if (!in) return file_error(f.path, "out of memory");
    std::vector<std::string> certs;
    // Empties the error queue, so that the error examined after the loop comes from this file and
    // not from earlier work.
    ERR_clear_error();
    while (true) {
        webshell::X509Ptr cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
        if (!cert) break;
        webshell::BioPtr out(BIO_new(BIO_s_mem()));
        if (!out || PEM_write_bio_X509(out.get(), cert.get()) != 1) return file_error(f.path, "out of memory");
        char* data = nullptr;
        long len = BIO_get_mem_data(out.get(), &data);
        // `data` points into the memory of `out`, so the text is copied before `out` is freed at
        // the end of the round.
        certs.emplace_back(data, static_cast<size_t>(len));
    }
    unsigned long last = ERR_peek_last_error();
    ERR_clear_error();
    // The reader also reports running out of input as an error, the one for no further start line.
    // Any other error means that a block was found but did not parse.
    bool clean_end = ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
    // The PEM reader skips blocks of other types without an error, which the count brings to
    // light: a certificate followed by a private key gives one certificate but two BEGIN lines,
    // and the file is refused.
    if (!clean_end || certs.empty() || count_occurrences(f.content, "-----BEGIN ") != certs.size())
        return file_error(f.path, "not a PEM certificate file");
    return certs;
}

// Drops at most one line ending, LF or CR LF. "Name\r\n" gives "Name", while "Name\n\n" keeps a
// newline, which fails the printable test. Bytes from 0x80 up pass, so names in UTF-8 are
// accepted.
webshell::Result<std::string> parse_publisher_name(const PublisherFile& f) {
    std::string_view name = f.content;
    if (ends_with(name, "\n")) name.remove_suffix(1);
    if (ends_with(name, "\r")) name.remove_suffix(1);
    bool printable = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
    if (name.empty() || !printable || name.front() == ' ' || name.back() == ' ')
        return file_error(f.path, "must hold one line, the signer's common name");
    return std::string(name);
}

// Lower-case digits are refused because openpgp_primary_fingerprint returns upper case and the two
// are compared as text.
bool is_fingerprint(std::string_view s) {
    return s.size() == 40 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

webshell::Result<std::vector<PublisherFile>> read_publisher_files(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return error("publisher directory not found: " + dir);
    std::vector<PublisherFile> files;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
    if (ec) return error("cannot read publisher directory " + dir + ": " + ec.message());
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return error("cannot read publisher directory " + dir + ": " + ec.message());
        const fs::path& p = it->path();
        // Relative to `dir` and with forward slashes, the form that the layout constants above are
        // written in.
        std::string rel = p.lexically_relative(dir).generic_string();
        // is_directory follows links, so a link to a directory arrives in this branch and not at
        // the regular-file test.
        if (it->is_directory(ec)) {
            // The iterator does not descend through links: refuse rather than
            // silently skip what lies behind one.
            if (it->is_symlink(ec)) return file_error(rel, "link to a directory");
            continue;
        }
        if (!it->is_regular_file(ec)) return file_error(rel, "not a regular file");
        uintmax_t size = it->file_size(ec);
        if (ec || size > kMaxFileSize) return file_error(rel, "too large or unreadable");
        std::ifstream in(p, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (!in && !in.eof()) return file_error(rel, "unreadable");
        files.push_back({rel, content.str()});
    }
    // Directory order is unspecified; sorting fixes the order in which files are parsed, and with
    // it the order of roots and keys and which error is reported first.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

webshell::Result<PublisherSetting> parse_publisher_files(const std::vector<PublisherFile>& files) {
    PublisherSetting s;
    bool has_authenticode = false;
    bool has_name = false;
    for (const auto& f : files) {
        if (f.path == kNameFile) {
            WEBSHELL_TRY_LET(name, parse_publisher_name(f));
            s.authenticode_publisher = std::move(name);
            has_authenticode = has_name = true;
        } else if (direct_child(f.path, kRootsDir, ".pem") || direct_child(f.path, kTimestampRootsDir, ".pem")) {
            WEBSHELL_TRY_LET(certs, parse_certificates(f));
            // The branch condition has already matched one of the two directories, so a path
            // outside the first is in the second.
            auto& into = starts_with(f.path, kRootsDir) ? s.code_signing_roots : s.timestamp_roots;
            for (auto& c : certs) into.push_back(std::move(c));
            has_authenticode = true;
        } else if (direct_child(f.path, kOpenPgpDir, ".asc")) {
            // The 4 is the length of ".asc". A valid path has 8 + 40 + 4 = 52 characters, which
            // leaves a stem of 52 - 8 - 4 = 40.
            std::string stem = f.path.substr(kOpenPgpDir.size(), f.path.size() - kOpenPgpDir.size() - 4);
            if (!is_fingerprint(stem))
                return file_error(f.path, "file name must be the key's 40-digit upper-case hex fingerprint");
            // The fingerprint is worked out from the key itself and must equal the file name, so a
            // key stored under another key's name is refused.
            auto fpr = openpgp_primary_fingerprint(f.content);
            if (!fpr) return file_error(f.path, fpr.error());
            if (fpr.value() != stem) return file_error(f.path, "fingerprint does not match the key (" + fpr.value() + ")");
            s.openpgp_keys.push_back({stem, f.content});
        } else {
            return file_error(f.path, "not part of the publisher directory layout");
        }
    }
    // Any authenticode file makes both the name and at least one code-signing root mandatory,
    // while timestamp roots may be absent. A directory with only a timestamp root fails here for
    // want of the name.
    if (has_authenticode && !has_name) return file_error(std::string(kNameFile), "missing");
    if (has_authenticode && s.code_signing_roots.empty())
        return file_error(std::string(kRootsDir), "no code-signing root certificate");
    if (!has_authenticode && s.openpgp_keys.empty())
        return error("publisher directory holds neither authenticode/ nor openpgp/ settings");
    s.configured = true;
    return s;
}

webshell::Result<PublisherSetting> load_publisher_dir(const std::string& dir) {
    WEBSHELL_TRY_LET(files, read_publisher_files(dir));
    auto setting = parse_publisher_files(files);
    // Parse errors give at most a path relative to `dir`, so the directory is put in front.
    if (!setting) return error("publisher directory " + dir + ": " + setting.error());
    return setting;
}

}  // namespace kivro::signature
