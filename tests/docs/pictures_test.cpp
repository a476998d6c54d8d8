// The README's pictures: each scene still shows what its picture promises,
// and the committed PNG holds exactly the pixels the game draws today.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/game.h"
#include "pictures/scenes.h"
#include "nav/world_state.h"

namespace {

// The committed picture as 0xRRGGBB values, row by row; empty if unreadable.
std::vector<uint32_t> committed(const std::string& path, int& width, int& height) {
  // libpng's simplified reader wants the structure zeroed and its version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it: three bytes a
  // pixel, whatever layout the file has.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, so the loop can walk the buffer in threes. The
  // size is handed back only on success.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    width = int(image.width);
    height = int(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
  }
  png_image_free(&image);
  return pixels;
}

// How many cells of the view carry each top name.
std::map<std::string, int> viewNames() {
  std::map<std::string, int> names;
  for (const Tile& t : gameLoop.view.tiles) ++names[t.top.name.str()];
  return names;
}

// Suns whose glow reaches into the 73 x 73 view around the craft.
int sunsInView() {
  const StarSystem& s = worldState.starSystem;
  int count = 0;
  for (int i = 0; i < s.sunCount; ++i) {
    double dx = std::abs(s.bodies[i].x - gameLoop.craft.x), dy = std::abs(s.bodies[i].y - gameLoop.craft.y);
    // Each axis is tested alone, with 36 cells from the craft to the edge: a sun of radius 10
    // counts at 45 cells away but not at 46. A sun off a corner can therefore count although its
    // disc stops short of the view.
    count += dx < 36 + s.bodies[i].radius && dy < 36 + s.bodies[i].radius;
  }
  return count;
}

// What a scene must show. The level has to match exactly; the cell and sun counts are lower
// bounds, so 0 suns asks for nothing.
struct Promise {
  const char* file;
  int level;
  std::map<std::string, int> atLeast; // view cells by top name
  int suns;
};

// Rows pair with pictureScenes by index, so a new scene needs its row at the same place.
const Promise promises[] = {
    {"title.png", Interstellar, {}, 0},
    {"star-system.png", SolarSystem, {{"sun", 100}, {"gas giant", 1}, {"gaia planet", 1}}, 2},
    {"planet-map.png", Planet, {{"water", 100}, {"hill", 20}, {"low mountains", 20}}, 0},
    {"landing-area.png", Surface,
     {{"wall", 40}, {"door", 1}, {"floor", 50}, {"extractor", 1}, {"beacon", 1}, {"lawn", 10}}, 0},
};

} // namespace

TEST(Pictures, EachSceneShowsWhatItsPicturePromises) {
  ASSERT_EQ(std::size(promises), std::size(pictureScenes));
  for (size_t i = 0; i < std::size(promises); ++i) {
    const Promise& p = promises[i];
    SCOPED_TRACE(p.file);
    ASSERT_STREQ(pictureScenes[i].file, p.file);
    ScreenPicture picture;
    ASSERT_TRUE(drawScene(pictureScenes[i], picture));
    // The checks read the global world and view that drawScene leaves behind, so they must run
    // before the next scene is drawn.
    EXPECT_EQ(worldState.level, p.level);
    std::map<std::string, int> names = viewNames();
    // A name missing from the view is inserted with count 0 and so fails its minimum.
    for (const auto& [name, least] : p.atLeast) EXPECT_GE(names[name], least) << name;
    EXPECT_GE(sunsInView(), p.suns);
  }
}

TEST(Pictures, CommittedPicturesAreWhatTheGameDrawsNow) {
  for (const PictureScene& scene : pictureScenes) {
    SCOPED_TRACE(scene.file);
    const std::string path = std::string(QUORVANE_SOURCE_DIR) + "/docs/" + scene.file;
    ScreenPicture drawn;
    ASSERT_TRUE(drawScene(scene, drawn));
    int width = 0, height = 0;
    std::vector<uint32_t> kept = committed(path, width, height);
    ASSERT_FALSE(kept.empty()) << "cannot read " << path << "; run scripts/pictures";
    // The loop below indexes both pictures by the size of the committed one, so the dimensions
    // have to agree first.
    ASSERT_EQ(width, drawn.width);
    ASSERT_EQ(height, drawn.height);
    size_t differing = 0;
    // The mask drops the top byte, which the RGB values from the file lack. Differences are summed
    // so that a changed picture gives one failure, not one per pixel.
    for (size_t j = 0; j < kept.size(); ++j) differing += kept[j] != (drawn.pixels[j] & 0xFFFFFFu);
    EXPECT_EQ(differing, 0u) << "pixels differ from " << path << "; run scripts/pictures and look";
  }
}
