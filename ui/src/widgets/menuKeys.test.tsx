import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Menu, MenuItem } from "./Menu";

const focused = () => document.activeElement?.textContent;
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

describe("a menu from the keyboard", () => {
  it("opens on its first item; Down, Up, Home and End move and wrap; Escape gives the focus back to its button", () => {
    render(
      <Menu label="Open">
        {(close) => ["One", "Two", "Three"].map((name) => <MenuItem key={name} onSelect={close}>{name}</MenuItem>)}
      </Menu>,
    );
    const trigger = screen.getByRole("button", { name: "Open" });
    fireEvent.click(trigger);
    const steps: [string, string][] = [
      ["ArrowDown", "Two"],
      ["ArrowDown", "Three"],
      ["ArrowDown", "One"],
      ["ArrowUp", "Three"],
      ["Home", "One"],
      ["End", "Three"],
    ];
    expect(focused()).toBe("One");
    for (const [key, expected] of steps) {
      press(key);
      expect(focused(), key).toBe(expected);
    }
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });
});
