// Texture images zothost makes for a run (`texture NAME @IMAGE` in scenes):
// small 24-bit BMP files written into the run's temporary folder, so that the
// demo and any scene can show textures without files beside them.
#pragma once

#include <string>

// True for a known image name ("checker", "sign").
bool IsGeneratedImage(const std::string& name);
// "checker, sign".
std::string GeneratedImageNames();
// Writes the image `name` as `folder`/`name`.bmp; its path, or empty on failure.
std::string WriteGeneratedImage(const std::string& name, const std::string& folder);
