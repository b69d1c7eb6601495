// Scene lines fed to the parser with include lines followed: "include FILE"
// feeds that file's lines in its place, at most four files deep.
#pragma once

#include "host/input_file.h"
#include "host/scene_parser.h"

#include <string>

// The folder part of `path` ("" for a bare file name).
std::string FolderOf(const std::string& path);

// Feeds every line of `lines` to the parser; "include FILE" feeds that
// file's lines in its place, FILE resolved against `baseDir`. `depth` is the
// number of includes around `lines`; `source` names the input in messages.
// False with "line N: ..." (prefixed by the included file's path for errors
// inside it) in *error.
bool FeedSceneLines(SceneParser& parser, InputLines& lines, const std::string& baseDir, int depth,
                    const std::string& source, std::string* error);
