// Whether resident memory says anything about what the library holds: the
// sanitizers keep freed memory resident (AddressSanitizer's quarantine) or
// map shadow memory for what is touched (ThreadSanitizer).
#pragma once

namespace rako::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryTells = false;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kResidentMemoryTells = false;
#  else
inline constexpr bool kResidentMemoryTells = true;
#  endif
#else
inline constexpr bool kResidentMemoryTells = true;
#endif

}  // namespace rako::test
