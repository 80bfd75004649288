// The least a React page does: the library loaded, one root, one line drawn in one pass, as
// the program's own first render is.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

const root = createRoot(document.getElementById("root"));
flushSync(() => root.render(createElement("p", { "data-bench-content": "" }, "Saved Connections")));
