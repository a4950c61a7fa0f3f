// The files the tool writes, as a careful copy program writes them: a finished
// regular file takes the old one's place in one step and keeps its
// permissions; a device or a pipe is written in place; a read-only file is
// refused. One implementation per platform (platform/linux, platform/win32).
// Names are UTF-8 (on Windows made so from the wide command line), any name.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <string>

// Where a line ends in the record files the tool writes: the platform's own
// way, CRLF on Windows and LF on Linux.
extern const char RECORD_EOL[];

// True for an existing folder (and a link to one).
bool IsFolder(const std::string &path);

// What read checks before it touches the port: fails for a folder or a
// read-only file, and on Linux for a link loop, a name too long, or a new
// file in a folder that is not there or cannot be written; anything else that
// can be written is fine.
Status CheckOutputTarget(const std::string &path);

// Makes content the whole of the file at path.
// - A missing or regular file: content goes to a new temporary file in the
//   same folder (a unique name, made exclusively), which then takes the old
//   file's owner and group, extended attributes and ACL (Linux), and
//   permissions, and is renamed over it. A link is followed and the rename
//   made beside the file it names, so the link stays a link. On any failure
//   the temporary file is removed and the old file stays as it was.
// - Linux: a regular file that a new one could not stand for (more than one
//   link, a folder without write permission, an owner or group this process
//   cannot give, an attribute it cannot copy) is written in place, its final
//   size reserved first so that a full disk fails before a byte changes.
// - Anything else (a device, a pipe): written in place, never replaced.
// - A folder or a read-only file: refused, nothing changed.
Status ReplaceFileContent(const std::string &path, const std::string &content);

// As ReplaceFileContent, for a file this process holds open (a FileLock).
// Windows, where a file held open cannot be renamed over, writes an existing
// one over in place instead, its final size reserved first, so that a full
// disk fails before a byte changes.
Status ReplaceHeldFile(const std::string &path, const std::string &content);

// Puts content into the file at offset, the rest staying as it is; a missing
// file is created. A folder or a read-only file is refused.
Status WriteIntoFile(const std::string &path, uint64_t offset, const std::string &content);

// The bytes to the process's standard output as they are: read - on Windows
// would otherwise get CRLF for LF from the console streams.
Status WriteStandardOutput(const std::string &bytes);
