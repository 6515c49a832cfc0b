// Whether resident memory says anything about what the library holds: under
// AddressSanitizer freed memory stays resident (its quarantine).
#pragma once

namespace rako::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryTells = false;
#else
inline constexpr bool kResidentMemoryTells = true;
#endif
#else
inline constexpr bool kResidentMemoryTells = true;
#endif

}  // namespace rako::test
