import { describe, expect, it } from "vitest";
import { mountLongTextEditor } from "./longTextEditor";

const handlers = { onCommit: () => {}, onMove: () => {}, onCancel: () => {} };
const styleText = () => [...document.querySelectorAll("style")].map((style) => style.textContent).join("").length;

function openAndClose() {
  const parent = document.createElement("div");
  document.body.append(parent);
  mountLongTextEditor(parent, "a long value", "Value", handlers).destroy();
  parent.remove();
}

describe("mountLongTextEditor", () => {
  it("leaves the page's style rules as they were once it has been drawn", () => {
    openAndClose();
    const drawnOnce = styleText();
    for (let i = 0; i < 3; i++) openAndClose();
    expect(styleText()).toBe(drawnOnce);
  });
});
