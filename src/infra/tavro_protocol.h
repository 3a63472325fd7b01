#pragma once
// What the display and its companions in tools/ agree on: the default ports, the discovery
// id and the security file's name.
#include <cstdint>

inline constexpr uint16_t kDefaultServerPort = 9110;
inline constexpr uint16_t kDiscoveryPort = 37902;
inline constexpr const char kDiscoveryId[] = "tavrodisplay";
// Server certificate, key and CA list of the HTTPS mode, in the settings folder.
inline constexpr const char kSecurityFileName[] = "qpxwsbnc_qcsfcw.wrx";
