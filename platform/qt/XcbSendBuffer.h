// The room for requests on Qt's X connection. The socket takes new requests
// only while under a quarter of its send buffer is unread, so a change that
// fills a large part of a screen (a new second on the speaker's display)
// left the program waiting for the X server to catch up: one more wake-up
// of the window's thread each second, for no work of its own.
#pragma once

namespace plat::qt {

// Asks for a send buffer that holds a whole full-screen change; the kernel
// keeps it within its own limit (net.core.wmem_max). Nothing when Qt does
// not run on X. True when the buffer is now larger than before.
bool WidenXcbSendBuffer();

// The bytes the kernel now grants the X connection's send buffer; 0 off X.
int XcbSendBufferBytes();

}  // namespace plat::qt
