#pragma once

// Window widths at which the screens change their arrangement. They are behaviour, not taste:
// tests check both sides of each edge.
namespace Breakpoints {

// Narrower than this the filled button keeps wide side spacing.
inline constexpr int compactWidth = 600;
// Up to and including this width the layouts use their narrow bodies.
inline constexpr int narrowWidth = 700;
// Wider than this the sign-in card shows the panel beside the page.
inline constexpr int wideWidth = 1300;

} // namespace Breakpoints
