#pragma once

namespace marovent::shell {

// What the page may load: only what our own scheme serves. A script injected into the page
// (through a value shown unescaped, say) can then send nothing anywhere, while the bridge
// would hand it every saved password. data: only where the interface needs it: images, for
// the small glyphs its stylesheet draws and the diagram's image export, which renders through
// a data: image. Inline styles stay allowed: the interface's libraries set styles on their
// elements, and a style can load nothing that the other directives do not allow.
//
// Sent with every response of the scheme, and written the same in the page's own meta
// element (ui/index.html).
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self'; connect-src 'self'; frame-src 'self'; "
    "worker-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'";

}  // namespace marovent::shell
