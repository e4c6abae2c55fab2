#pragma once

// Without a GPU, WebKit's GPU painting runs on Mesa's software driver, which compiles each shader
// it meets with LLVM and keeps the result: some forty megabytes for a window showing one card.
// Its compositing of layers goes through the same driver on every frame: a conversation scrolled
// a screen at a time took 200 to 470 ms a frame, and some 70 to 95 ms with the page painted on the
// processor straight into the window.
#include <filesystem>

namespace tamsu::platform {

// Whether `dri_folder` (/dev/dri) holds a render node, the device through which a GPU renders.
bool offers_render_node(std::filesystem::path const& dri_folder);

// Has the web views made later paint on the processor, without compositing, when `dri_folder`
// offers no render node; a choice already in the environment stands. Call before the first web
// view, while no other thread reads the environment.
void paint_on_processor_without_gpu(std::filesystem::path const& dri_folder);

// Whether web views made from now paint on the processor: compositing is switched off in the
// environment, by `paint_on_processor_without_gpu` or by the user. WebGL then still works, but is
// drawn by the software driver and shown late; the page is told so that it draws without it.
bool pages_paint_on_processor();

} // namespace tamsu::platform
