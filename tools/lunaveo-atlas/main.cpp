// lunaveo-atlas: rasterises the UI's vector art into one sprite atlas, at build time.
//
//   lunaveo-atlas ART_DESCRIPTION OUT_PNG OUT_JSON
//
// The description (assets/art/atlas.json) lists each sprite: its SVG file (beside the
// description), the pixel size to draw it at and its nine-slice border. librsvg draws each
// picture onto a cairo surface; the pictures are packed on shelves, tallest first, with
// transparent gaps between them, and the atlas is written as a PNG together with the sprite
// list the UI loads (rectangles counted from the atlas's lower-left corner, as sprites are).
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kGap = 4;  // transparent texels between pictures

struct Entry {
  std::string name;
  std::filesystem::path svg;
  int width = 0, height = 0;
  std::vector<float> border;
  int x = 0, y = 0;  // top-left in the atlas, rows from the top
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "lunaveo-atlas: %s\n", why.c_str());
  return 1;
}

int NextPowerOfTwo(int v) {
  int p = 64;
  while (p < v) p *= 2;
  return p;
}

// Shelf packing at a fixed width; the height it needed.
int Pack(std::vector<Entry*>& order, int width) {
  int x = 0, y = 0, shelf = 0;
  for (Entry* e : order) {
    if (x + e->width + kGap > width) {
      y += shelf;
      x = 0;
      shelf = 0;
    }
    e->x = x + kGap / 2;
    e->y = y + kGap / 2;
    x += e->width + kGap;
    shelf = std::max(shelf, e->height + kGap);
  }
  return y + shelf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: lunaveo-atlas ART_DESCRIPTION OUT_PNG OUT_JSON");
  const std::filesystem::path description = argv[1];
  std::ifstream in(description);
  if (!in) return Fail("cannot read " + description.string());
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("sprites") || !doc["sprites"].is_array()) {
    return Fail(description.string() + " is not a sprite list");
  }
  std::vector<Entry> entries;
  for (const auto& s : doc["sprites"]) {
    Entry e;
    e.name = s.value("name", "");
    e.svg = description.parent_path() / s.value("svg", "");
    const auto size = s.value("size", std::vector<int>{});
    if (e.name.empty() || size.size() != 2 || size[0] <= 0 || size[1] <= 0) {
      return Fail("sprite without a name or a size in " + description.string());
    }
    e.width = size[0];
    e.height = size[1];
    e.border = s.value("border", std::vector<float>{0, 0, 0, 0});
    if (e.border.size() != 4) return Fail(e.name + ": a border has four insets");
    entries.push_back(std::move(e));
  }

  std::vector<Entry*> order;
  for (auto& e : entries) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->height > b->height; });
  int width = 512;
  int height = Pack(order, width);
  while (height > width && width < 4096) {
    width *= 2;
    height = Pack(order, width);
  }
  height = NextPowerOfTwo(height);

  cairo_surface_t* atlas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(atlas);
  for (const Entry& e : entries) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(e.svg.string().c_str(), &error);
    if (handle == nullptr) {
      const std::string why = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      return Fail(e.svg.string() + ": " + why);
    }
    const RsvgRectangle viewport{static_cast<double>(e.x), static_cast<double>(e.y), static_cast<double>(e.width),
                                 static_cast<double>(e.height)};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
      const std::string why = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      g_object_unref(handle);
      return Fail(e.svg.string() + " does not draw: " + why);
    }
    g_object_unref(handle);
  }
  cairo_destroy(cr);
  cairo_surface_flush(atlas);
  const std::filesystem::path png = argv[2];
  std::filesystem::create_directories(png.parent_path());
  if (cairo_surface_write_to_png(atlas, png.string().c_str()) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(atlas);
    return Fail("cannot write " + png.string());
  }
  cairo_surface_destroy(atlas);

  nlohmann::json out;
  out["sprites"] = nlohmann::json::array();
  for (const Entry& e : entries) {
    out["sprites"].push_back({{"name", e.name},
                              {"texture", png.filename().string()},
                              {"rect", {e.x, height - e.y - e.height, e.width, e.height}},
                              {"textureSize", {width, height}},
                              {"border", e.border}});
  }
  std::ofstream json(argv[3]);
  json << out.dump(1) << "\n";
  if (!json) return Fail(std::string("cannot write ") + argv[3]);
  std::printf("lunaveo-atlas: %zu sprites in a %dx%d atlas\n", entries.size(), width, height);
  return 0;
}
