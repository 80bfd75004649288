// The layout engine's own worker: it answers the layout requests that the page's engine
// object posts, so that a long layout never stops the window from painting.
import "elkjs/lib/elk-worker.min.js";
