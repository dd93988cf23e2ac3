// Tokenizer and recursive-descent parser of the effect language.
#include "d3dx/effect_parser.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d3dx/d3dx_errors.h"
#include "d3dx/effect_state_table.h"

// Turns effect text into an EffectDescription in one forward read, and looks up names in the
// result. ParseEffect checks its arguments and runs an EffectParser, whose Advance keeps the
// current token in token_; each grammar function consumes what it recognises and leaves token_ on
// what follows. States and constants are resolved through the state table as they are read, so the
// description ends up holding numbers and parameter indexes. The first error goes through Fail,
// whose false return unwinds the whole parse. The parser itself uses FindParameter, which sees
// only the parameters counted so far.
int EffectDescription::FindParameter(const char* name) const {
  for (std::uint32_t i = 0; i < parameterCount; ++i)
    if (std::strcmp(parameters[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

// Returns the first match; ParseTechnique refuses a repeated name, so a parsed description holds
// one match at most.
int EffectDescription::FindTechnique(const char* name) const {
  for (std::uint32_t i = 0; i < techniqueCount; ++i)
    if (std::strcmp(techniques[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

namespace {

enum TokenKind { TOKEN_END, TOKEN_NAME, TOKEN_NUMBER, TOKEN_SYMBOL };

// text points into the caller's buffer and is not NUL-terminated, so readers must go by length.
struct Token {
  TokenKind kind = TOKEN_END;
  const char* text = nullptr;
  std::size_t length = 0;
  std::uint32_t number = 0;  // TOKEN_NUMBER
  char symbol = 0;           // TOKEN_SYMBOL: one of { } [ ] = ; < > |
  // Where the token starts; Fail puts this line in front of its message.
  std::uint32_t line = 1;
};

// Serves a single parse: cursor_ and line_ only move forward and nothing resets them.
class EffectParser {
 public:
  EffectParser(const char* text, std::size_t size, EffectDescription* description, char* message)
      : text_(text), end_(text + size), description_(description), message_(message) {}

  bool Parse() {
    // Zeroing gives empty names, zero counts and the default stage 0. After a failure the
    // description stays partly filled.
    std::memset(description_, 0, sizeof(*description_));
    if (!Advance()) return false;
    while (token_.kind != TOKEN_END) {
      if (IsKeyword("matrix") || IsKeyword("texture")) {
        if (!ParseParameter()) return false;
      } else if (IsKeyword("technique")) {
        if (!ParseTechnique()) return false;
      } else {
        return Fail("expected \"matrix\", \"texture\" or \"technique\", found %s", Describe().text);
      }
    }
    if (description_->techniqueCount == 0) return Fail("the effect has no technique");
    return true;
  }

 private:
  // Returned by value, so Describe().text lives until the end of the full expression, long enough
  // for the Fail call that prints it.
  struct Description {
    char text[48];
  };

  // Names a token for a message: 'word', '{' or "end of text".
  Description Describe() const {
    Description d;
    if (token_.kind == TOKEN_END) {
      std::snprintf(d.text, sizeof(d.text), "end of text");
    } else {
      // 40 characters, two quotes and the terminator take 43 of the 48 bytes.
      const int shown = static_cast<int>(token_.length > 40 ? 40 : token_.length);
      std::snprintf(d.text, sizeof(d.text), "'%.*s'", shown, token_.text);
    }
    return d;
  }

  // Formats like printf and returns false with or without a message buffer, so a caller can report
  // and give up in one statement. The line comes from token_, which must therefore still be the
  // token at fault. A message that is too long is cut and still terminated.
  bool Fail(const char* format, ...) {
    if (message_ != nullptr) {
      int used = std::snprintf(message_, kEffectMessageLength, "line %u: ", static_cast<unsigned>(token_.line));
      if (used < 0) used = 0;
      va_list arguments;
      va_start(arguments, format);
      std::vsnprintf(message_ + used, kEffectMessageLength - static_cast<std::size_t>(used), format, arguments);
      va_end(arguments);
    }
    return false;
  }

  // Skips white space and comments; false (with a message) for an unterminated comment.
  bool SkipSpace() {
    while (cursor_ < end_) {
      const char c = *cursor_;
      if (c == '\n') {
        ++line_;
        ++cursor_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++cursor_;
      } else if (c == '/' && cursor_ + 1 < end_ && cursor_[1] == '/') {
        while (cursor_ < end_ && *cursor_ != '\n') ++cursor_;
      } else if (c == '/' && cursor_ + 1 < end_ && cursor_[1] == '*') {
        const std::uint32_t startLine = line_;
        // Steps over both opening characters, so the star that opens the comment cannot also close
        // it.
        cursor_ += 2;
        while (cursor_ < end_ && !(*cursor_ == '*' && cursor_ + 1 < end_ && cursor_[1] == '/')) {
          if (*cursor_ == '\n') ++line_;
          ++cursor_;
        }
        if (cursor_ >= end_) {
          // token_ still holds the previous token here, so it is given the line where the comment
          // opened.
          token_.line = startLine;
          token_.kind = TOKEN_END;
          return Fail("comment not closed");
        }
        cursor_ += 2;
      } else {
        break;
      }
    }
    return true;
  }

  // Reads the next token into token_.
  bool Advance() {
    if (!SkipSpace()) return false;
    // Resets the kind to TOKEN_END, which is what remains if the text has run out. This comes
    // after SkipSpace so that line and text mark the token itself, not the space before it.
    token_ = Token();
    token_.line = line_;
    token_.text = cursor_;
    if (cursor_ >= end_) return true;
    // The character functions need unsigned char values; bytes from 0x80 up could otherwise arrive
    // negative.
    const unsigned char c = static_cast<unsigned char>(*cursor_);
    if (std::isalpha(c) || c == '_') {
      while (cursor_ < end_ && (std::isalnum(static_cast<unsigned char>(*cursor_)) || *cursor_ == '_')) ++cursor_;
      token_.kind = TOKEN_NAME;
      token_.length = static_cast<std::size_t>(cursor_ - token_.text);
      return true;
    }
    if (std::isdigit(c)) return ReadNumber();
    // strchr also finds the terminator of its list, so a NUL byte is excluded here and reported
    // below as byte 0x00.
    if (std::strchr("{}[]=;<>|", c) != nullptr && c != '\0') {
      token_.kind = TOKEN_SYMBOL;
      token_.symbol = static_cast<char>(c);
      token_.length = 1;
      ++cursor_;
      return true;
    }
    if (std::isprint(c)) return Fail("unexpected character '%c'", c);
    return Fail("unexpected byte 0x%02X", c);
  }

  // Starts on the first digit, which Advance has looked at but not consumed. A leading zero does
  // not mean octal: 010 is ten.
  bool ReadNumber() {
    unsigned base = 10;
    if (*cursor_ == '0' && cursor_ + 1 < end_ && (cursor_[1] == 'x' || cursor_[1] == 'X')) {
      base = 16;
      cursor_ += 2;
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (cursor_ < end_) {
      const unsigned char c = static_cast<unsigned char>(*cursor_);
      unsigned digit;
      if (std::isdigit(c)) {
        digit = c - '0';
      } else if (base == 16 && std::isxdigit(c)) {
        digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
      } else {
        break;
      }
      if (digit >= base) break;
      value = value * base + digit;
      // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication
      // and the 64-bit arithmetic cannot wrap. For 4294967296 the last step gives 429496729 * 10 +
      // 6, one above the limit.
      if (value > 0xFFFFFFFFull) {
        // cursor_ is still on the digit that overflowed, and the 1 includes it in the message. The
        // kind must be set before Describe, which would otherwise say "end of text".
        token_.length = static_cast<std::size_t>(cursor_ - token_.text) + 1;
        token_.kind = TOKEN_NUMBER;
        return Fail("number %s does not fit in 32 bits", Describe().text);
      }
      ++digits;
      ++cursor_;
    }
    token_.kind = TOKEN_NUMBER;
    token_.length = static_cast<std::size_t>(cursor_ - token_.text);
    if (digits == 0) return Fail("hexadecimal number without digits");
    // A letter or underscore right after the digits spoils the number: 12ab is reported whole, not
    // read as 12 and the name ab.
    if (cursor_ < end_ && (std::isalnum(static_cast<unsigned char>(*cursor_)) || *cursor_ == '_')) {
      while (cursor_ < end_ && (std::isalnum(static_cast<unsigned char>(*cursor_)) || *cursor_ == '_')) ++cursor_;
      token_.length = static_cast<std::size_t>(cursor_ - token_.text);
      return Fail("bad number %s", Describe().text);
    }
    token_.number = static_cast<std::uint32_t>(value);
    return true;
  }

  // Only the token is folded to lower case, so keyword must be passed in lower case.
  bool IsKeyword(const char* keyword) const {
    if (token_.kind != TOKEN_NAME || token_.length != std::strlen(keyword)) return false;
    for (std::size_t i = 0; i < token_.length; ++i)
      if (std::tolower(static_cast<unsigned char>(token_.text[i])) != keyword[i]) return false;
    return true;
  }

  bool IsSymbol(char symbol) const { return token_.kind == TOKEN_SYMBOL && token_.symbol == symbol; }

  // Consumes the symbol if it is the current token; on success token_ is the one after it.
  bool Expect(char symbol) {
    if (!IsSymbol(symbol)) return Fail("expected '%c', found %s", symbol, Describe().text);
    return Advance();
  }

  // Copies the current name token into name and moves on.
  bool TakeName(const char* what, char (&name)[kEffectNameLength]) {
    // Keywords are not reserved: a parameter may be called pass.
    if (token_.kind != TOKEN_NAME) return Fail("expected the name of the %s, found %s", what, Describe().text);
    // The terminator needs one of the 32 bytes, so 31 characters fit and 32 are refused.
    if (token_.length >= kEffectNameLength)
      return Fail("name %s is longer than %u characters", Describe().text, kEffectNameLength - 1);
    std::memcpy(name, token_.text, token_.length);
    name[token_.length] = '\0';
    return Advance();
  }

  bool ParseParameter() {
    // Must be read before Advance replaces the keyword in token_.
    const EffectParameterKind kind = IsKeyword("matrix") ? EFFECT_PARAMETER_MATRIX : EFFECT_PARAMETER_TEXTURE;
    if (!Advance()) return false;
    if (description_->parameterCount == kMaxEffectParameters)
      return Fail("more than %u parameters", kMaxEffectParameters);
    EffectParameter& parameter = description_->parameters[description_->parameterCount];
    if (!TakeName("parameter", parameter.name)) return false;
    // The new name already sits in the first unused slot but is not counted yet, so the loop does
    // not compare it with itself.
    for (std::uint32_t i = 0; i < description_->parameterCount; ++i)
      if (std::strcmp(description_->parameters[i].name, parameter.name) == 0)
        return Fail("parameter '%s' declared twice", parameter.name);
    parameter.kind = kind;
    ++description_->parameterCount;
    return Expect(';');
  }

  bool ParseTechnique() {
    if (!Advance()) return false;
    if (description_->techniqueCount == kMaxEffectTechniques)
      return Fail("more than %u techniques", kMaxEffectTechniques);
    EffectTechnique& technique = description_->techniques[description_->techniqueCount];
    if (!TakeName("technique", technique.name)) return false;
    for (std::uint32_t i = 0; i < description_->techniqueCount; ++i)
      if (std::strcmp(description_->techniques[i].name, technique.name) == 0)
        return Fail("technique '%s' defined twice", technique.name);
    // Counted before the body is read, so a failed parse can leave a technique with only some of
    // its passes.
    ++description_->techniqueCount;
    if (!Expect('{')) return false;
    while (!IsSymbol('}')) {
      if (!IsKeyword("pass")) return Fail("expected \"pass\" or '}', found %s", Describe().text);
      if (!ParsePass(technique)) return false;
    }
    return Advance();
  }

  // Pass names need to differ only within their technique. Empty braces make a valid pass without
  // assignments.
  bool ParsePass(EffectTechnique& technique) {
    if (!Advance()) return false;
    if (technique.passCount == kMaxEffectPasses)
      return Fail("more than %u passes in technique '%s'", kMaxEffectPasses, technique.name);
    EffectPass& pass = technique.passes[technique.passCount];
    if (!TakeName("pass", pass.name)) return false;
    for (std::uint32_t i = 0; i < technique.passCount; ++i)
      if (std::strcmp(technique.passes[i].name, pass.name) == 0)
        return Fail("pass '%s' defined twice", pass.name);
    ++technique.passCount;
    if (!Expect('{')) return false;
    while (!IsSymbol('}')) {
      if (!ParseAssignment(pass)) return false;
    }
    return Advance();
  }

  bool ParseAssignment(EffectPass& pass) {
    if (token_.kind != TOKEN_NAME) return Fail("expected a state or '}', found %s", Describe().text);
    const EffectStateName* state = FindEffectState(token_.text, token_.length);
    if (state == nullptr) return Fail("unknown state %s", Describe().text);
    if (pass.assignmentCount == kMaxEffectAssignments)
      return Fail("more than %u states in pass '%s'", kMaxEffectAssignments, pass.name);
    EffectAssignment& assignment = pass.assignments[pass.assignmentCount];
    assignment.kind = state->kind;
    assignment.state = state->state;
    // Taken before Advance, so it is the line of the state's name even when the value stands on a
    // later one.
    assignment.line = token_.line;
    if (!Advance()) return false;

    const bool staged = state->kind == EFFECT_STATE_TEXTURE_STAGE || state->kind == EFFECT_STATE_TEXTURE ||
                        state->kind == EFFECT_STATE_TEXTURE_TRANSFORM;
    // The index is optional; without it stage keeps the 0 that Parse stored.
    if (IsSymbol('[')) {
      if (!staged) return Fail("state '%s' has no stage index", state->name);
      if (!Advance()) return false;
      if (token_.kind != TOKEN_NUMBER) return Fail("expected a stage number, found %s", Describe().text);
      if (token_.number >= kMaxEffectTextureStages)
        return Fail("stage %u out of range 0-%u", static_cast<unsigned>(token_.number), kMaxEffectTextureStages - 1);
      assignment.stage = token_.number;
      if (!Advance() || !Expect(']')) return false;
    }
    if (!Expect('=')) return false;
    if (!ParseValue(*state, assignment)) return false;
    if (!Expect(';')) return false;
    // Counted last, so an assignment that failed halfway is not part of the pass.
    ++pass.assignmentCount;
    return true;
  }

  // Fills assignment.parameter or assignment.value, as the state's domain asks, and leaves token_
  // after the value, where the caller expects the semicolon.
  bool ParseValue(const EffectStateName& state, EffectAssignment& assignment) {
    if (state.domain == EFFECT_VALUES_TEXTURE_PARAMETER || state.domain == EFFECT_VALUES_MATRIX_PARAMETER) {
      if (!IsSymbol('<')) return Fail("state '%s' takes a <parameter>, found %s", state.name, Describe().text);
      if (!Advance()) return false;
      char name[kEffectNameLength];
      if (!TakeName("parameter", name)) return false;
      // Searches only what has been read so far, so a parameter must be declared before the
      // technique that uses it.
      const int index = description_->FindParameter(name);
      if (index < 0) return Fail("unknown parameter '%s'", name);
      const EffectParameterKind wanted =
          state.domain == EFFECT_VALUES_TEXTURE_PARAMETER ? EFFECT_PARAMETER_TEXTURE : EFFECT_PARAMETER_MATRIX;
      if (description_->parameters[index].kind != wanted)
        return Fail("parameter '%s' is not a %s", name, wanted == EFFECT_PARAMETER_TEXTURE ? "texture" : "matrix");
      assignment.parameter = static_cast<std::uint32_t>(index);
      return Expect('>');
    }
    std::uint32_t value = 0;
    // Terms are combined with OR: XYZ | Normal | Tex1 gives 0x002 | 0x010 | 0x100 = 0x112. The
    // domain is asked only from the second term on, so a single value needs no flag set.
    for (unsigned terms = 0;; ++terms) {
      if (terms > 0 && !EffectDomainIsFlagSet(state.domain))
        return Fail("values of state '%s' cannot be joined with '|'", state.name);
      // A number is taken as it stands, without a look at the domain's constants, and can be
      // joined with them: CameraSpaceNormal | 1 gives 0x10001.
      if (token_.kind == TOKEN_NUMBER) {
        value |= token_.number;
      } else if (token_.kind == TOKEN_NAME) {
        const EffectConstantName* constant = FindEffectConstant(state.domain, token_.text, token_.length);
        if (constant == nullptr) return Fail("%s is not a value of state '%s'", Describe().text, state.name);
        value |= constant->value;
      } else {
        return Fail("expected a value for state '%s', found %s", state.name, Describe().text);
      }
      if (!Advance()) return false;
      if (!IsSymbol('|')) break;
      if (!Advance()) return false;
    }
    assignment.value = value;
    return true;
  }

  const char* text_;
  // One past the last byte. Reads are checked against it, so the text needs no terminator.
  const char* end_;
  // Initialised from text_, so it must stay declared after it.
  const char* cursor_ = text_;
  std::uint32_t line_ = 1;
  Token token_;
  EffectDescription* description_;
  char* message_;
};

}  // namespace

// The message is emptied first, so it is an empty string on S_OK and on E_INVALIDARG. Null text
// with size 0 counts as an empty effect and fails for want of a technique.
HRESULT ParseEffect(const char* text, std::size_t size, EffectDescription* description, char* message) {
  if (message != nullptr) message[0] = '\0';
  if (description == nullptr || (text == nullptr && size != 0)) return E_INVALIDARG;
  EffectParser parser(text == nullptr ? "" : text, size, description, message);
  return parser.Parse() ? S_OK : D3DXERR_INVALIDDATA;
}
