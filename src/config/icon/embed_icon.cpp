// Build-time tool: decodes the first image of an icon file (stored as PNG)
// to raw RGBA and writes it out as a C++ source defining
// kivro::config::default_window_icon_rgba().
//   embed_icon ICON_FILE OUTPUT_CPP
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned expected_size = 32;

struct ImageReader {
  png_image image{};
  ImageReader() { image.version = PNG_IMAGE_VERSION; }
  ~ImageReader() { png_image_free(&image); }
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
};

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
unsigned le16(const std::vector<unsigned char>& b, std::size_t at) {
  return unsigned(b[at]) | unsigned(b[at + 1]) << 8;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "embed_icon: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: embed_icon ICON_FILE OUTPUT_CPP");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return fail(std::string("cannot open ") + argv[1]);
  const std::vector<unsigned char> ico{std::istreambuf_iterator<char>(in), {}};

  // Icon directory: reserved 0, type 1, count; then 16-byte entries.
  if (ico.size() < 22 || le16(ico, 0) != 0 || le16(ico, 2) != 1 || le16(ico, 4) == 0)
    return fail("not an icon file");
  const unsigned width = ico[6] == 0 ? 256 : ico[6];
  const unsigned height = ico[7] == 0 ? 256 : ico[7];
  const std::uint32_t length = le32(ico, 14);
  const std::uint32_t offset = le32(ico, 18);
  if (width != expected_size || height != expected_size)
    return fail("the first image is not 32 by 32 pixels");
  if (offset > ico.size() || length > ico.size() - offset)
    return fail("the first image lies outside the file");

  ImageReader reader;
  if (!png_image_begin_read_from_memory(&reader.image, ico.data() + offset, length))
    return fail(std::string("the first image is not a PNG: ") + reader.image.message);
  if (reader.image.width != expected_size || reader.image.height != expected_size)
    return fail("the PNG of the first image is not 32 by 32 pixels");
  reader.image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(reader.image));
  if (pixels.size() != 4096) return fail("unexpected decoded size");
  if (!png_image_finish_read(&reader.image, nullptr, pixels.data(), 0, nullptr))
    return fail(std::string("cannot decode the first image: ") + reader.image.message);

  std::ostringstream src;
  src << "// Generated from icons/icon.ico by embed_icon; do not edit.\n"
         "#include \"config/icon/default_window_icon.h\"\n\n"
         "namespace kivro::config {\nnamespace {\n"
         "constexpr unsigned char pixels[4096] = {";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    src << (i % 16 == 0 ? "\n   " : "") << ' ' << unsigned(pixels[i]) << ',';
  }
  src << "\n};\n}  // namespace\n\n"
         "std::span<const unsigned char, 4096> default_window_icon_rgba() { return std::span(pixels); }\n\n"
         "}  // namespace kivro::config\n";

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << src.str();
  if (!out.flush()) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
