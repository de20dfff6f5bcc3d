// The few memory routines that the compiler may call on its own in
// freestanding code (structure copies, clears). Pointers are offsets in the
// one segment; DS and ES both hold it.
#include <stdint.h>

extern "C" {

void* memcpy(void* dest, const void* src, unsigned int n) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dest;
}

void* memmove(void* dest, const void* src, unsigned int n) {
  if (dest <= src) return memcpy(dest, src, n);
  uint8_t* d = static_cast<uint8_t*>(dest) + n - 1;
  const uint8_t* s = static_cast<const uint8_t*>(src) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dest;
}

void* memset(void* dest, int c, unsigned int n) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dest;
}

int memcmp(const void* a, const void* b, unsigned int n) {
  const uint8_t* p = static_cast<const uint8_t*>(a);
  const uint8_t* q = static_cast<const uint8_t*>(b);
  for (; n; --n, ++p, ++q)
    if (*p != *q) return *p - *q;
  return 0;
}

}  // extern "C"
