import { useEffect } from "react";
import { ToastStack } from "./ToastStack";
import "./frame.css";

export const PRODUCT_TITLE = "Marovent";

/** The frame every view lives in: the content area and the toast stack. */
export function App() {
  useEffect(() => {
    document.title = PRODUCT_TITLE;
  }, []);

  return (
    <div className="app-frame" data-testid="app-root">
      <main className="app-content" data-testid="app-content" />
      <ToastStack />
    </div>
  );
}
