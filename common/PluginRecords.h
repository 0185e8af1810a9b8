// Fixed-layout records that cross the plug-in boundary. The caller owns the
// buffer; the callee fills it. Host and plug-ins are built separately, so the
// layout is part of the contract: fields keep their order and text widths, and
// pointer fields are pointer-sized, which moves the offsets after them. The
// static_asserts below pin the x86-64 layout; docs/plugins.md has the tables.
//
// Texts are UTF-8, NUL-terminated inside their field. "At most N characters"
// means at most N bytes, cut back to a character boundary (SetRecordText).
#pragma once

#include <cstddef>
#include <cstdint>

class QWidget;  // a window handle across the boundary
class QMenu;    // a menu handle across the boundary

namespace mirvanel {

// Days since 1899-12-30 in local wall-clock time; the fraction is the time of day.
using TDateTime = double;

// An icon: width x height pixels, row by row, each 0xAARRGGBB. Owned by
// whoever hands it out (the plug-in for GetIcon and command icons) and valid
// as long as that object lives.
struct TPluginIcon {
  std::int32_t width;
  std::int32_t height;
  const std::uint32_t* pixels;
};

// One stored file of the catalogue.
struct TListFileRec {
  std::int32_t ID;
  char filename[508];  // at most 501 bytes
  std::int64_t size;
  TDateTime wdate;
  char foldername[204];  // the holding category's name, at most 201 bytes; empty when unknown
  std::int32_t rcount;   // number of parts
};
inline constexpr std::size_t kListFileNameMax = 501;
inline constexpr std::size_t kListFileFolderMax = 201;

// One file listed in a seed.
struct TSeedFileRec {
  char name[504];  // at most 501 bytes
  std::int64_t size;
  std::int32_t partCount;
  std::int32_t reserved;  // not written
  TDateTime date;         // 0 for seeds below version 2
};
inline constexpr std::size_t kSeedFileNameMax = 501;

// One blog category (a folder).
struct TCategoryRec {
  char name[501];
  char id[501];  // "0" when there is none
};

// One blog post. description is a buffer of the caller's with its capacity in
// bytes (terminator included): it is read for new and edited posts and filled,
// cut to fit, when a post is read.
struct TPostRec {
  char link[501];
  char permaLink[501];
  char userid[102];  // at most 101 bytes
  char* description;
  std::int32_t descriptionCapacity;
  char postid[101];
  char title[501];
  char dateCreated[101];
  char categories[101];
  std::int32_t publish;  // 0 = draft, 1 = published
  std::int32_t mt_allow_pings;
  std::int32_t mt_allow_comments;
  char mt_keywords[504];  // at most 501 bytes
};
inline constexpr std::size_t kPostKeywordsMax = 501;

// One menu command of a plug-in: allocated, kept and freed by the plug-in; the
// host keeps only its address and writes commandId and menu. The plug-in may
// change caption, enabled and checked at any time; the host re-reads them
// before each popup.
struct TPluginCommand {
  char pluginName[101];  // the owner's GetName text, at most 100 bytes
  std::uint8_t reserved1[3];
  std::int32_t commandId;  // written by the host; also the menu item's tag
  std::uint8_t reserved2[4];
  QMenu* menu;  // written by the host: the item made for this command
  std::int32_t commandNo;  // the plug-in's own number, passed back to ExecuteCommand
  std::uint8_t reserved3[4];
  const char* caption;
  const TPluginIcon* icon;  // null = none
  const char* shortcut;     // such as "ctrl+j", or null
  std::uint8_t enabled;
  std::uint8_t checked;
  std::uint8_t reserved4[6];
};
inline constexpr std::size_t kPluginNameMax = 100;

// The text buffer of IPluginHost_V1::ReadString.
inline constexpr std::size_t kReadStringBufferSize = 1024;

#define MIRVANEL_FIELD_AT(rec, field, off) static_assert(offsetof(rec, field) == (off), #rec "." #field)

static_assert(sizeof(void*) == 8, "the record layouts are fixed for 64-bit builds");

static_assert(sizeof(TPluginIcon) == 16);
MIRVANEL_FIELD_AT(TPluginIcon, pixels, 8);

static_assert(sizeof(TListFileRec) == 736);
MIRVANEL_FIELD_AT(TListFileRec, filename, 4);
MIRVANEL_FIELD_AT(TListFileRec, size, 512);
MIRVANEL_FIELD_AT(TListFileRec, wdate, 520);
MIRVANEL_FIELD_AT(TListFileRec, foldername, 528);
MIRVANEL_FIELD_AT(TListFileRec, rcount, 732);

static_assert(sizeof(TSeedFileRec) == 528);
MIRVANEL_FIELD_AT(TSeedFileRec, size, 504);
MIRVANEL_FIELD_AT(TSeedFileRec, partCount, 512);
MIRVANEL_FIELD_AT(TSeedFileRec, reserved, 516);
MIRVANEL_FIELD_AT(TSeedFileRec, date, 520);

static_assert(sizeof(TCategoryRec) == 1002);
MIRVANEL_FIELD_AT(TCategoryRec, id, 501);

static_assert(sizeof(TPostRec) == 2440);
MIRVANEL_FIELD_AT(TPostRec, permaLink, 501);
MIRVANEL_FIELD_AT(TPostRec, userid, 1002);
MIRVANEL_FIELD_AT(TPostRec, description, 1104);
MIRVANEL_FIELD_AT(TPostRec, descriptionCapacity, 1112);
MIRVANEL_FIELD_AT(TPostRec, postid, 1116);
MIRVANEL_FIELD_AT(TPostRec, title, 1217);
MIRVANEL_FIELD_AT(TPostRec, dateCreated, 1718);
MIRVANEL_FIELD_AT(TPostRec, categories, 1819);
MIRVANEL_FIELD_AT(TPostRec, publish, 1920);
MIRVANEL_FIELD_AT(TPostRec, mt_allow_pings, 1924);
MIRVANEL_FIELD_AT(TPostRec, mt_allow_comments, 1928);
MIRVANEL_FIELD_AT(TPostRec, mt_keywords, 1932);

static_assert(sizeof(TPluginCommand) == 160);
MIRVANEL_FIELD_AT(TPluginCommand, reserved1, 101);
MIRVANEL_FIELD_AT(TPluginCommand, commandId, 104);
MIRVANEL_FIELD_AT(TPluginCommand, menu, 112);
MIRVANEL_FIELD_AT(TPluginCommand, commandNo, 120);
MIRVANEL_FIELD_AT(TPluginCommand, caption, 128);
MIRVANEL_FIELD_AT(TPluginCommand, icon, 136);
MIRVANEL_FIELD_AT(TPluginCommand, shortcut, 144);
MIRVANEL_FIELD_AT(TPluginCommand, enabled, 152);
MIRVANEL_FIELD_AT(TPluginCommand, checked, 153);

#undef MIRVANEL_FIELD_AT

}  // namespace mirvanel
