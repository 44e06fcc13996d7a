// Every place where Tembrix works around WebKitGTK or a library under it, in
// one list. Each lives beside the code it serves; its file opens with a line
// that points back here. All were seen on WebKitGTK 2.50.6 (Debian 12's
// libwebkit2gtk-4.1-0 2.50.6-1~deb12u2, with GLib 2.74, glibc 2.36, Mesa
// 22.3).
//
// Each entry: where it is, why it is there, and the check that tells when it
// can go. Run the checks inside scripts/test-session.sh on a fresh build of
// the WebKitGTK in question; "bug NNN" is a bug in WebKit's own tracker.
//
// 1. Gesture-token release
//    game/gesture_release.{h,cpp}; switched on by game/game_view.cpp.
//    Why: for every key press and click it hands to the page, WebKitGTK keeps
//    an authorization token in the app's process (the check of window.open's
//    gesture, bug 253338). It forgets a page's tokens only when one of them
//    is spent on a window.open while that check is on (bug 266607), or when
//    the page closes: about 260 KiB per thousand key presses, for as long as
//    anyone plays. No WebKit bug about this growth was found.
//    Goes when: `bench/app/key_memory.py build --keys 12000` shows the
//    minimal WebKitGTK program keeping next to nothing per thousand keys in
//    its UI process (it kept the same 260 KiB as Tembrix without the
//    release); or when gestureReleaseAvailable() turns false, as the feature
//    it relies on has left WebKit and the release does nothing.
//
// 2. Style-cache release
//    resources/js/ui/style-cache.js; called by the page on a game switch, on
//    hiding, and once a minute in sight.
//    Why: WebCore's matched-declarations cache keys its entries by the
//    address of the parent's custom properties; a board that computes its
//    own (--cell, --cols) gets new ones at every restyle, so every restyle
//    adds entries nobody finds again, dropped only when a style sheet
//    changes. Bug 312236 caps the cache at 16k entries (picked into the
//    2.52 branch); bug 315656 (open) keeps custom properties from flooding
//    it.
//    Goes when: with releaseStyleCache made to do nothing,
//    `bench/app/play_bench.py build --minutes 10` shows the web process
//    growing no faster per minute than with it.
//
// 3. Render warm-up
//    app/render_warm_up.{h,cpp}; started by app/app_delegate.cpp once the
//    page has loaded.
//    Why: the first time the view is shown WebKit paints its page from
//    nothing; the first popup stayed blank for 1.7-5.3 s in every desktop
//    shell (later opens drew at once). No WebKit bug was found.
//    Goes when: with RenderWarmUp::start returning at once,
//    `bench/app/view_bench.py build --runs 3` shows "first open:
//    click->page pixels" within a frame or two of "later open".
//
// 4. Free memory in the web process
//    game/web_process/free_memory_extension.cpp (a web process module),
//    asked by game/hidden_page_memory.{h,cpp} two seconds after the view is
//    hidden.
//    Why: glibc keeps the pages that play frees between live allocations,
//    and its heap trims only its top. WebKit calls malloc_trim itself only
//    for a web process none of whose pages is in a window any more (bug
//    255919); the hidden game view stays in its popup window, and the pages
//    stayed taken: the module gave back 7 of the heap's 28 MiB after four
//    minutes of play.
//    Goes when: with the module left out of the build folder,
//    `bench/app/play_bench.py build --minutes 4` shows the web process
//    holding as little anonymous memory as with it (WebKit then trims a
//    hidden page's process on its own).
//
// 5. DMA-BUF renderer off
//    WEBKIT_DISABLE_DMABUF_RENDERER=1 in common/memory_environment.cpp.
//    Why: on the Wayland backend (sway 1.7) the DMA-BUF renderer left the
//    page blank after the view moved from the detached window back into the
//    layer-shell popup; the shared-memory path paints after every move. On
//    X11 it would also bring Mesa into the app's own process for a page
//    drawn in software. No WebKit bug about the move was found.
//    Goes when: started with WEBKIT_DISABLE_DMABUF_RENDERER=0 (the app keeps
//    a value already set), `scripts/shells/sway.sh /usr/bin/python3
//    tests/shells/sway/test_sway.py` passes its detach and attach steps with
//    the page painted, and `bench/app/memory_map.py build` shows no Mesa
//    library in the app's process.
//
// 6. The memory environment
//    The other variables of common/memory_environment.cpp (GDK_GL,
//    WEBKIT_WEB_RENDER_DEVICE_FILE, JSC_useJIT, JSC_useWasm,
//    GALLIUM_DRIVER, Malloc, MALLOC_ARENA_MAX, G_SLICE), set by app/main.cpp
//    before GTK starts.
//    Why: GTK, WebKit and Mesa load what a page drawn in software never uses
//    (GLX, an EGL display for the GPU, LLVM, the JIT, WebAssembly), and
//    bmalloc, glibc's per-thread arenas and GLib's slices hold more memory
//    aside than a page this small needs. Each entry's comment there says
//    what it saved.
//    Goes when, entry by entry: `bench/app/view_bench.py build --runs 3
//    --variant without:NAME=VALUE` (the variable set to what the library
//    does by default, e.g. JSC_useJIT=1; the app keeps a value already set)
//    measures PSS and anonymous memory within 1 MiB of Tembrix as shipped. G_SLICE can go
//    once GLib is 2.76 or newer (Debian 13), where slices are malloc anyway.
//
// 7. The Snake board's shadow as an image
//    resources/js/core/shadow.js (reads the CSS shadow, lays out a nine-slice
//    image) and drawRim in resources/js/ui/game-snake.js (draws it under the
//    board, .snake-rim in resources/css/games/snake.css).
//    Why: drawing in software, WebKit blurs a rounded box's shadow of small
//    blur (under about 4px: the 2px layer of --shadow) over the whole box at
//    every repaint that reaches into the box, though none of it shows there.
//    The Snake canvas repaints at every tick: in the 1400 x 1000 window a
//    tick cost some 40 ms of the web process and the next animation frame
//    came 40-45 ms late. Larger blurs, or no rounding, stay cheap. No WebKit
//    bug about it was found.
//    Goes when: with drawRim returning at once (the canvas keeps its CSS
//    shadow), `TEMBRIX_TEST_SCREEN=2880x2160x24 scripts/test-session.sh
//    bench/app/frame_bench.py build --containers window --games snake`
//    shows Snake's CPU a frame and its p95 within the spread of the same run
//    with it.
#pragma once
