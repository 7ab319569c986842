#pragma once

// Where Qt draws text with fontconfig (Linux desktops), fontconfig reads its
// configuration, some sixty XML files, and its font caches the first time a
// font is looked up or registered: about 4 ms that the first frame would
// wait for, while Qt connecting to the display keeps the GUI thread busy far
// longer. Started at the top of main(), the reading runs beside it.
// Elsewhere both calls do nothing.
namespace platform::font_config {

// Starts reading fontconfig's configuration on a worker thread. Call it once,
// before the application object is made.
void start_loading();

// Returns once the reading started by start_loading() is done (at once when
// none was started). Safe from any thread; call it before the first font is
// registered, so no two threads set fontconfig up at the same time.
void wait_until_loaded();

}  // namespace platform::font_config
