#pragma once

struct mpv_handle;

// libmpv's software renderer cannot turn a picture: handed a frame marked with a rotation of
// 90 or 270 degrees it crops the frame by the turned size and aborts the process, and one of
// 180 it draws upside down. So the player is made with "video-rotate=no" (no frame reaches the
// renderer marked as rotated) and the turning is done by a video filter chosen for each file.

// Run while a file is opened and before its decoders are made (libmpv's "on_preloaded" hook):
// picks the video track to show, a film before a cover picture and a default track before
// others, selects it, and sets the filter that shows it upright. Should libmpv refuse the
// filter, the picture shows as stored (sideways), and nothing worse.
void ShowUpright(mpv_handle* mpv);
