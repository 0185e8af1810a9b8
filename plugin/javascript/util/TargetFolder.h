// The folder an archive is extracted into, reached only through real
// folders: every part of an entry's path is opened without following links,
// so a link already inside the folder (made by an earlier entry or by anyone
// else) never leads an entry out of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mirvanel {

class TargetFolder {
public:
  // The folder is made (with its parents) when the first entry needs it, so
  // an archive that yields nothing leaves nothing. It may itself be a link:
  // the user named it.
  explicit TargetFolder(std::string folder) : folder_(std::move(folder)) {}
  ~TargetFolder();
  TargetFolder(const TargetFolder&) = delete;
  TargetFolder& operator=(const TargetFolder&) = delete;

  // The parts of a "/"-separated relative name; empty and "." parts drop out.
  static std::vector<std::string> Parts(const std::string& name);

  // Whether part names one entry inside the folder it is opened in, exactly
  // as a file system call reads it: not empty, ".", "..", nor holding "/" or
  // a NUL.
  static bool IsName(const std::string& part);

  // A descriptor of the folder made of the first count parts, created as
  // needed; -1 when a part is a link or anything but a folder, or cannot be
  // made, and before anything is made when one of them is no IsName. The
  // caller closes it.
  int openFolder(const std::vector<std::string>& parts, std::size_t count) const;

private:
  std::string folder_;
  mutable int root_ = -1;
};

}  // namespace mirvanel
