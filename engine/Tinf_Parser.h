// The XML scanner handed to plug-ins (IXMLParsePlugin_V1): a pull scanner
// that reads a document part by part (prolog, comment, processing
// instruction, DTD, tags, text, CDATA). A new object per request, used from
// the caller's thread only; plug-ins' job threads use it, so it links no GUI.
//
// Safe for hostile documents: no network, no DTD loading, no entity
// expansion (a reference to a declared entity comes back as its "&name;").
// Every text it hands out is UTF-8 (bytes that are not are read as code page
// 949, and what is not that either becomes U+FFFD). libxml2's messages go to
// the debug log, at most kMaxLogged for one document, never to stderr.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/PluginInterfaces.h"
#include "common/RefCount.h"

namespace mirvanel {

// Part types of GetCurPartType.
enum TXmlPartType : std::int32_t {
  ptNone = 0,
  ptXmlProlog = 1,
  ptComment = 2,
  ptPI = 3,
  ptDtdc = 4,
  ptStartTag = 5,
  ptEmptyTag = 6,
  ptEndTag = 7,
  ptContent = 8,
  ptCData = 9,
};

class Tinf_Parser final : public IXMLParsePlugin_V1 {
public:
  static constexpr int kMaxLogged = 20;

  // A new object with one reference, for the caller to adopt.
  static Tinf_Parser* Create() { return new Tinf_Parser(); }

  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  std::int32_t Release() noexcept override;

  std::int32_t LoadFromFile(const char* fileName) noexcept override;
  std::int32_t LoadFromString(const char* xml) noexcept override;
  // 0: white space in text packed to single blanks and trimmed, blank text
  // skipped (the start value); 1: text as it stands.
  std::int32_t SetEncoding(std::uint8_t flag) noexcept override;
  std::int32_t Scan() noexcept override;
  std::int32_t GetCurPartType() noexcept override { return partType_; }
  std::int32_t GetCurName(const char** text) noexcept override;
  std::int32_t GetCurContent(const char** text) noexcept override;

private:
  struct Reader;
  struct Node;

  Tinf_Parser();
  ~Tinf_Parser();

  bool Load(std::string bytes);
  bool NextNode(Node& node);
  bool ScanPart();
  void SetPart(std::int32_t type, std::string name, std::string content);

  RefCount refs_;
  std::string document_;  // the reader reads from here
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<Node> pending_;  // read ahead while gathering one text part
  bool prologDue_ = false;
  bool normalize_ = true;
  std::int32_t partType_ = ptNone;
  std::string name_;
  std::string content_;
  int messagesLeft_ = kMaxLogged;
};

}  // namespace mirvanel
