// Test helper: writes class files by hand, so tests can make the classes
// javac never makes (broken, truncated, odd constant-pool entries, deep
// hierarchies) as well as small ordinary ones.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ixo::classtest {

inline std::string u16(uint32_t value) {
  return std::string{static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string u32(uint32_t value) { return u16(value >> 16) + u16(value & 0xFFFF); }

class ClassWriter {
 public:
  // A class of that name; an empty superclass name writes super_class 0.
  explicit ClassWriter(const std::string& name, const std::string& superName = "java/lang/Object",
                       uint16_t accessFlags = 0x0021)
      : accessFlags_(accessFlags) {
    thisClass_ = classRef(name);
    superClass_ = superName.empty() ? 0 : classRef(superName);
  }

  // Constant-pool entries; equal UTF8 texts share an entry.
  uint16_t utf8(const std::string& text) {
    auto found = utf8s_.find(text);
    if (found != utf8s_.end()) return found->second;
    return utf8s_[text] = raw("\x01" + u16(static_cast<uint32_t>(text.size())) + text);
  }
  uint16_t classRef(const std::string& name) { return raw("\x07" + u16(utf8(name))); }
  uint16_t string(const std::string& text) { return raw("\x08" + u16(utf8(text))); }
  uint16_t integer(uint32_t bits) { return raw("\x03" + u32(bits)); }
  uint16_t longBits(uint64_t bits) {
    return raw("\x05" + u32(static_cast<uint32_t>(bits >> 32)) + u32(static_cast<uint32_t>(bits)), 2);
  }
  // Any entry as its bytes, taking `slots` indices.
  uint16_t raw(const std::string& bytes, int slots = 1) {
    uint16_t index = next_;
    pool_ += bytes;
    next_ = static_cast<uint16_t>(next_ + slots);
    return index;
  }

  // An attribute: name index, length, body.
  std::string attribute(const std::string& name, const std::string& body) {
    return u16(utf8(name)) + u32(static_cast<uint32_t>(body.size())) + body;
  }
  // The body of a Code attribute with exception-table entries of four
  // values each and the given attributes.
  std::string codeBody(const std::string& code, const std::vector<std::vector<uint16_t>>& handlers = {},
                       const std::vector<std::string>& attributes = {}, uint16_t maxStack = 2,
                       uint16_t maxLocals = 2) {
    std::string body = u16(maxStack) + u16(maxLocals) + u32(static_cast<uint32_t>(code.size())) + code;
    body += u16(static_cast<uint32_t>(handlers.size()));
    for (const auto& handler : handlers) {
      for (uint16_t value : handler) body += u16(value);
    }
    return body + list(attributes);
  }

  // The body of a Code attribute for a constructor that calls the
  // superclass's <init>()V and returns.
  std::string superConstructorBody() {
    uint16_t type = raw("\x0C" + u16(utf8("<init>")) + u16(utf8("()V")));
    uint16_t method = raw("\x0A" + u16(superClass_) + u16(type));
    return codeBody("\x2A\xB7" + u16(method) + "\xB1", {}, {}, 1, 1);
  }

  void addInterface(const std::string& name) { interfaces_.push_back(classRef(name)); }
  void addField(uint16_t flags, const std::string& name, const std::string& descriptor,
                const std::vector<std::string>& attributes = {}) {
    fields_.push_back(u16(flags) + u16(utf8(name)) + u16(utf8(descriptor)) + list(attributes));
  }
  void addMethod(uint16_t flags, const std::string& name, const std::string& descriptor,
                 const std::vector<std::string>& attributes = {}) {
    methods_.push_back(u16(flags) + u16(utf8(name)) + u16(utf8(descriptor)) + list(attributes));
  }
  void addAttribute(const std::string& attribute) { attributes_.push_back(attribute); }

  std::string bytes() const {
    std::string out = "\xCA\xFE\xBA\xBE" + u16(0) + u16(52) + u16(next_) + pool_;
    out += u16(accessFlags_) + u16(thisClass_) + u16(superClass_) + u16(static_cast<uint32_t>(interfaces_.size()));
    for (uint16_t index : interfaces_) out += u16(index);
    return out + list(fields_) + list(methods_) + list(attributes_);
  }

 private:
  static std::string list(const std::vector<std::string>& items) {
    std::string out = u16(static_cast<uint32_t>(items.size()));
    for (const std::string& item : items) out += item;
    return out;
  }

  std::string pool_;
  uint16_t next_ = 1;
  std::map<std::string, uint16_t> utf8s_;
  uint16_t accessFlags_;
  uint16_t thisClass_;
  uint16_t superClass_;
  std::vector<uint16_t> interfaces_;
  std::vector<std::string> fields_;
  std::vector<std::string> methods_;
  std::vector<std::string> attributes_;
};

}  // namespace ixo::classtest
