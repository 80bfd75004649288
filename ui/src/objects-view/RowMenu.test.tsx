import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { RowMenu, type RowAction } from "./RowMenu";

const focused = () => document.activeElement?.textContent;
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

describe("a row menu from the keyboard", () => {
  it("Down then Enter runs Edit…; Escape gives the focus back to the row's actions button", () => {
    const opener = document.createElement("button");
    document.body.appendChild(opener);
    const onChoose = vi.fn();
    const onClose = vi.fn();
    const menu = render(<RowMenu x={0} y={0} opener={opener} onClose={onClose} onChoose={onChoose} />);
    expect(focused()).toBe("Create…");
    press("ArrowDown");
    // Enter on a focused button is its click.
    fireEvent.click(document.activeElement!);
    expect(onChoose).toHaveBeenCalledWith("edit");
    // The choice closed the menu: it opens anew.
    menu.unmount();
    render(<RowMenu x={0} y={0} opener={opener} onClose={onClose} onChoose={onChoose} />);
    press("End");
    expect(focused()).toBe("Dependencies");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it.each([
    ["Create…", "create"],
    ["Edit…", "edit"],
    ["Drop…", "drop"],
    ["Copy DDL", "copyDdl"],
    ["Dependencies", "dependencies"],
  ] as const)("%s gives the focus back to the row's actions button, where a dialog it opens returns it", (label, action) => {
    const opener = document.createElement("button");
    document.body.appendChild(opener);
    const onChoose = vi.fn<(chosen: RowAction) => void>();
    render(<RowMenu x={0} y={0} opener={opener} onClose={vi.fn()} onChoose={onChoose} />);
    screen.getByRole("menuitem", { name: label }).focus();
    fireEvent.click(document.activeElement!);
    expect(onChoose).toHaveBeenCalledWith(action);
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });
});
