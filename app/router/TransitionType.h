#pragma once

// How a route's page comes in and goes: `none` shows and removes it at once, `fadeIn` fades it
// in and out, `native` is the navigator's own default.
enum class TransitionType { none, fadeIn, native };
