#pragma once

// Runs a screenshot binary under Xvfb at 1280x720 and reads its PNG back. The including test defines
// the stb_image implementation; this header only needs its declarations.
#include <gtest/gtest.h>
#include <unistd.h>
#ifndef STBI_INCLUDE_STB_IMAGE_H
#include <stb_image.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/vec2.hpp>
#include <map>
#include <string>

#include "tests/e2e/ScreenshotImage.h"
#include "tests/e2e/XvfbRun.h"

namespace e2e {

// The picture in `file`; w stays 0 when it cannot be read.
inline ScreenshotImage LoadShot(const std::filesystem::path& file) {
    ScreenshotImage img;
    int comp = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &img.w, &img.h, &comp, 4);
    if (!data) {
        img.w = img.h = 0;
        return img;
    }
    img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
    return img;
}

// The screen points a runner printed, one "name x y" line each.
inline std::map<std::string, glm::vec2> ReadPoints(const std::filesystem::path& file) {
    std::map<std::string, glm::vec2> at;
    std::ifstream in(file);
    for (std::string name; in >> name;) {
        glm::vec2 p;
        in >> p.x >> p.y;
        at[name] = p;
    }
    return at;
}

// Writes the shot to a per-process temp file named after `tag`, runs `exe` for `frames` frames and loads the
// picture into `img`. Fails (fatally) when the runner fails, writes nothing, or the picture is not 1280x720;
// call it through ASSERT_NO_FATAL_FAILURE.
inline void RunShotAndLoad(const std::string& exe, const std::string& tag, int frames, ScreenshotImage& img) {
    auto shot = std::filesystem::temp_directory_path() / (tag + std::to_string(getpid()) + ".png");
    std::filesystem::remove(shot);
    std::string cmd = XvfbCommand(exe) + " --screenshot " + shot.string() + " --frames " +
                      std::to_string(frames) + " > " + shot.string() + ".log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "runner failed, see " << shot.string() << ".log";
    ASSERT_TRUE(std::filesystem::exists(shot));
    img = LoadShot(shot);
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);
}

}  // namespace e2e
