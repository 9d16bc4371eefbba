// The one little-endian reader and writer of stored bytes: the records of a
// section file, the PC's own tables in its memory image (vectors, memory
// control block, program segment prefix, the swap core's data), the files
// the hosts and loomer read (fonts, art). Each is read and written field by
// field at fixed offsets through these, never by casting bytes to a packed
// struct.
//
// Each access is checked against the span it is given: a field that does
// not lie wholly inside is a programming error (an offset or a size that
// does not fit the record), reported by std::out_of_range rather than read
// or written past the buffer.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace pc {

// Throws unless `width` bytes from `at` lie inside a span of `size`.
constexpr void CheckField(size_t size, int at, int width) {
  if (at < 0 || static_cast<size_t>(at) + static_cast<size_t>(width) > size)
    throw std::out_of_range("stored field outside its record");
}

constexpr uint8_t Get8(std::span<const uint8_t> b, int at) {
  CheckField(b.size(), at, 1);
  return b[static_cast<size_t>(at)];
}
constexpr uint16_t GetU16(std::span<const uint8_t> b, int at) {
  CheckField(b.size(), at, 2);
  const size_t i = static_cast<size_t>(at);
  return static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
}
constexpr int16_t Get16(std::span<const uint8_t> b, int at) { return static_cast<int16_t>(GetU16(b, at)); }
constexpr uint32_t GetU32(std::span<const uint8_t> b, int at) {
  CheckField(b.size(), at, 4);
  const size_t i = static_cast<size_t>(at);
  return static_cast<uint32_t>(b[i]) | (static_cast<uint32_t>(b[i + 1]) << 8) |
         (static_cast<uint32_t>(b[i + 2]) << 16) | (static_cast<uint32_t>(b[i + 3]) << 24);
}
constexpr int32_t Get32(std::span<const uint8_t> b, int at) { return static_cast<int32_t>(GetU32(b, at)); }

constexpr void Put8(std::span<uint8_t> b, int at, uint8_t v) {
  CheckField(b.size(), at, 1);
  b[static_cast<size_t>(at)] = v;
}
// The low 16 bits of v (a signed or an unsigned field alike).
constexpr void Put16(std::span<uint8_t> b, int at, int32_t v) {
  CheckField(b.size(), at, 2);
  const size_t i = static_cast<size_t>(at);
  const uint32_t u = static_cast<uint32_t>(v);
  b[i] = static_cast<uint8_t>(u & 0xFF);
  b[i + 1] = static_cast<uint8_t>((u >> 8) & 0xFF);
}
constexpr void Put32(std::span<uint8_t> b, int at, int32_t v) {
  CheckField(b.size(), at, 4);
  const size_t i = static_cast<size_t>(at);
  const uint32_t u = static_cast<uint32_t>(v);
  for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
}

// `width` bytes from `at` of b, checked to lie inside it: a buffer within a
// record or a region (a command tail, a chunk of the swapped range).
template <class Byte>
constexpr std::span<Byte> Slice(std::span<Byte> b, size_t at, size_t width) {
  if (at > b.size() || width > b.size() - at) throw std::out_of_range("stored field outside its record");
  return b.subspan(at, width);
}

// Copies from into to, which must be of the same size.
inline void CopyBytes(std::span<const uint8_t> from, std::span<uint8_t> to) {
  if (from.size() != to.size()) throw std::out_of_range("bytes copied into a span of another size");
  std::copy(from.begin(), from.end(), to.begin());
}

// A view over the `Size` bytes of one stored table or record: read-only over
// const bytes, writable over mutable ones. A kind of record derives from it
// and names its fields; every field is read and written through the forms
// above, checked against the record.
template <class Byte, size_t Size>
class FieldBytes {
 public:
  static constexpr size_t kSize = Size;
  constexpr explicit FieldBytes(std::span<Byte, Size> bytes) : bytes_(bytes) {}
  constexpr std::span<Byte, Size> bytes() const { return bytes_; }

 protected:
  static constexpr bool kWritable = !std::is_const_v<Byte>;
  constexpr uint8_t U8(int at) const { return Get8(bytes_, at); }
  constexpr int16_t I16(int at) const { return Get16(bytes_, at); }
  constexpr uint16_t U16(int at) const { return GetU16(bytes_, at); }
  constexpr int32_t I32(int at) const { return Get32(bytes_, at); }
  constexpr uint32_t U32(int at) const { return GetU32(bytes_, at); }
  constexpr void Set8(int at, uint8_t v) const requires kWritable { Put8(bytes_, at, v); }
  constexpr void Set16(int at, int32_t v) const requires kWritable { Put16(bytes_, at, v); }
  constexpr void Set32(int at, int32_t v) const requires kWritable { Put32(bytes_, at, v); }
  constexpr void SetU32(int at, uint32_t v) const requires kWritable { Put32(bytes_, at, static_cast<int32_t>(v)); }

 private:
  std::span<Byte, Size> bytes_;
};

}  // namespace pc
