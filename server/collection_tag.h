#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvel::server {

// The entity tag of every page of a collection, quoted: a hash of what the pages are made of
// (the collection's file and its write-ahead log, its settings, the start page the pages take
// their menu from), the search index's format and the program's version. Two copies of one
// collection in two folders, or on two machines, give the same tag; any change of their bytes
// gives another.
std::string collectionTag(const std::filesystem::path& collection,
                          const std::filesystem::path& settings, std::string_view startPage);

}  // namespace zarvel::server
