import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, test } from "vitest";
import type { Tag } from "../api/types";
import { toastStore } from "../stores/toastStore";
import { installSettingsBackend } from "../test/fakeSettingsBackend";
import { SettingsScreen } from "./SettingsScreen";

const toasts = () => toastStore.getState().notifications.map(({ message, type }) => ({ message, type }));

beforeEach(() => {
  for (const toast of toastStore.getState().notifications) toastStore.getState().dismiss(toast.id);
});

async function openTab(name: string) {
  fireEvent.click(await screen.findByRole("tab", { name }));
  await waitFor(() => expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent(name));
}

describe("controls write their key and show what reads back", () => {
  test.each<[string, string, () => void, string, string]>([
    ["General", "theme card", () => fireEvent.click(screen.getByRole("radio", { name: "Light" })), "theme", "light"],
    ["General", "accent swatch", () => fireEvent.click(screen.getByRole("radio", { name: "Accent #22C55E" })), "accent_color", "#22C55E"],
    ["General", "rows per page", () => fireEvent.change(screen.getByLabelText("Rows per page"), { target: { value: "200" } }), "table_page_size", "200"],
    ["General", "default folder None", () => fireEvent.change(screen.getByLabelText("Default folder"), { target: { value: "" } }), "default_folder_id", ""],
    ["Editor", "editor font size", () => fireEvent.change(screen.getByLabelText("Font size"), { target: { value: "16" } }), "editor_font_size", "16"],
    ["Editor", "minimap switch", () => fireEvent.click(screen.getByRole("switch", { name: "Minimap" })), "editor_minimap", "true"],
    ["Advanced", "confirm switch", () => fireEvent.click(screen.getByRole("switch", { name: "Confirm before delete" })), "confirm_before_delete", "false"],
  ])("%s: %s", async (tab, _, act_, key, value) => {
    const backend = installSettingsBackend();
    render(<SettingsScreen />);
    await openTab(tab);
    act_();
    await waitFor(() => expect(backend.writes()).toEqual([{ key, value }]));
    // Each write is followed by a read of the whole record.
    await waitFor(() => expect(backend.sent.at(-1)?.cmd).toBe("get_settings"));
  });

  test("a refused write is shown and the control stays on the stored value", async () => {
    installSettingsBackend({
      stored: { editor_font_size: "14" },
      handlers: {
        update_setting: () => {
          throw "attempt to write a readonly database";
        },
      },
    });
    render(<SettingsScreen />);
    await openTab("Editor");
    const select = screen.getByLabelText("Font size");
    expect(select).toHaveValue("14");
    fireEvent.change(select, { target: { value: "20" } });
    await waitFor(() =>
      expect(toasts()).toEqual([
        { message: "Failed to save setting: attempt to write a readonly database", type: "error" },
      ]),
    );
    expect(select).toHaveValue("14");
  });

  test("a stored value no option offers is shown as it is", async () => {
    installSettingsBackend({ stored: { table_page_size: "75" } });
    render(<SettingsScreen />);
    await openTab("General");
    expect(screen.getByLabelText("Rows per page")).toHaveValue("75");
  });
});

describe("recording a shortcut", () => {
  test("a lone modifier keeps listening; the press is consumed; the combination replaces the default", async () => {
    const backend = installSettingsBackend();
    render(<SettingsScreen />);
    await openTab("Shortcuts");
    fireEvent.click(screen.getByRole("button", { name: "Record shortcut for Open command palette / search" }));
    expect(screen.getByText("Listening…")).toBeInTheDocument();

    let seenByOthers = 0;
    const other = () => seenByOthers++;
    window.addEventListener("keydown", other);
    fireEvent.keyDown(window, { key: "Shift", shiftKey: true });
    expect(screen.getByText("Listening…")).toBeInTheDocument();
    expect(backend.writes()).toEqual([]);
    fireEvent.keyDown(window, { key: "K", shiftKey: true, ctrlKey: true });
    window.removeEventListener("keydown", other);
    expect(seenByOthers).toBe(0);

    await waitFor(() =>
      expect(backend.writes()).toEqual([{ key: "shortcuts", value: '{"command_palette":"Ctrl+Shift+K"}' }]),
    );
    const custom = await screen.findByRole("button", { name: "Ctrl+Shift+K" });
    expect(custom).toHaveAttribute("title", "Reset to default");

    fireEvent.click(custom);
    await waitFor(() => expect(backend.writes().at(-1)).toEqual({ key: "shortcuts", value: "{}" }));
    await screen.findByText("Ctrl+K");
  });

  test("recording one shortcut keeps the other's stored combination", async () => {
    const backend = installSettingsBackend({ stored: { shortcuts: '{"command_palette":"Ctrl+P"}' } });
    render(<SettingsScreen />);
    await openTab("Shortcuts");
    fireEvent.click(
      screen.getByRole("button", { name: "Record shortcut for Close current tab (or return home if none)" }),
    );
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() =>
      expect(JSON.parse(backend.writes()[0]!.value)).toEqual({ command_palette: "Ctrl+P", close_tab: "Escape" }),
    );
  });
});

describe("default ports", () => {
  test("text the field cannot read is kept, marked, and never stored as no port", async () => {
    const backend = installSettingsBackend();
    render(<SettingsScreen />);
    await openTab("Advanced");
    const input = screen.getByRole("spinbutton", { name: "Default port for PostgreSQL" });
    // The web view reports a typed "-" as an empty value; a typed 70000 as itself.
    for (const [value, inputType] of [["", "insertText"], ["70000", "insertText"]] as const) {
      fireEvent.input(input, { target: { value }, inputType });
      expect(input).toHaveAttribute("aria-invalid", "true");
    }
    fireEvent.blur(input);
    expect(input).toHaveValue(70000);
    expect(input).toHaveAttribute("aria-invalid", "true");
    await act(async () => {});
    expect(backend.writes()).toEqual([]);
  });

  test.each<[string, string, string | null]>([
    ["a whole number is written", "5433", '{"postgresql":5433,"mysql":3306,"redis":6379,"sqlite":null}'],
    ["an empty field stores null", "", '{"postgresql":null,"mysql":3306,"redis":6379,"sqlite":null}'],
    ["a fraction is refused", "5432.5", null],
    ["a port above 65535 is refused", "70000", null],
    ["zero is refused", "0", null],
  ])("%s", async (_, typed, written) => {
    const backend = installSettingsBackend();
    render(<SettingsScreen />);
    await openTab("Advanced");
    const input = screen.getByRole("spinbutton", { name: "Default port for PostgreSQL" });
    expect(input).toHaveValue(5432);
    fireEvent.change(input, { target: { value: typed } });
    if (written === null) {
      expect(input).toHaveAttribute("aria-invalid", "true");
      expect(screen.getByText("Enter a whole number from 1 to 65535")).toBeInTheDocument();
      await act(async () => {});
      expect(backend.writes()).toEqual([]);
    } else {
      await waitFor(() => expect(backend.writes()).toEqual([{ key: "default_ports", value: written }]));
    }
  });
});

describe("the settings file", () => {
  const exported = '{"schemaVersion":1,"settings":{"theme":"light"}}';

  test("export writes the backend's text, unchanged, where the user chose", async () => {
    const written: unknown[] = [];
    const backend = installSettingsBackend({
      handlers: {
        export_settings: () => exported,
        "plugin:dialog|save": () => "/home/u/marovent-settings.json",
        "plugin:fs|write_text_file": (args) => {
          written.push(args);
          return null;
        },
      },
    });
    render(<SettingsScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Export settings" }));
    await waitFor(() => expect(toasts()).toEqual([{ message: "Settings exported", type: "success" }]));
    expect(backend.sent.find((c) => c.cmd === "plugin:dialog|save")?.args).toEqual({
      defaultPath: "marovent-settings.json",
      filters: [{ name: "JSON", extensions: ["json"] }],
    });
    expect(written).toEqual([{ path: "/home/u/marovent-settings.json", contents: exported }]);
  });

  const validFile = JSON.stringify({
    schemaVersion: 1,
    settings: {
      theme: "dark", font_size: "large", editor_word_wrap: "on", accent_color: "#22C55E",
      editor_font_size: 14, editor_tab_size: 2, editor_font_family: "Menlo", editor_minimap: true,
      table_page_size: 100, table_refresh_rate: 0,
    },
  }, null, 2);

  test.each<[string, string | null, string | null, { message: string; type: string }[], boolean]>([
    ["a cancelled dialog ends silently", null, null, [], false],
    ["a file that is no JSON", "/f.json", "{not json", [{ message: "Invalid settings: file is not valid JSON", type: "error" }], false],
    ["a file the pre-check refuses", "/f.json", validFile.replace('"dark"', '"purple"').replace('"#22C55E"', '"red"'), [{ message: "Invalid settings: theme, accent_color", type: "error" }], false],
    ["a good file is sent as read", "/f.json", validFile, [{ message: "Settings imported", type: "success" }], true],
  ])("import: %s", async (_, path, text, expected, sent) => {
    const backend = installSettingsBackend({
      handlers: {
        "plugin:dialog|open": () => path,
        "plugin:fs|read_text_file": () => text,
        import_settings: () => null,
      },
    });
    render(<SettingsScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Import settings" }));
    await waitFor(() => expect(backend.sent.some((c) => c.cmd === "plugin:dialog|open")).toBe(true));
    if (expected.length > 0) await waitFor(() => expect(toasts()).toEqual(expected));
    else await act(async () => {});
    expect(backend.sent.filter((c) => c.cmd === "import_settings").map((c) => c.args)).toEqual(
      sent ? [{ json: text }] : [],
    );
  });

  test("the backend's refusal of an import is shown as it comes", async () => {
    installSettingsBackend({
      handlers: {
        "plugin:dialog|open": () => "/f.json",
        "plugin:fs|read_text_file": () => validFile,
        import_settings: () => {
          throw "invalid settings file: missing field `confirm_before_delete` at line 13 column 1";
        },
      },
    });
    render(<SettingsScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Import settings" }));
    await waitFor(() =>
      expect(toasts()).toEqual([
        { message: "invalid settings file: missing field `confirm_before_delete` at line 13 column 1", type: "error" },
      ]),
    );
  });
});

describe("tags", () => {
  const tag = (id: string, name: string): Tag => ({ id, name, color: "#ef4444", created_at: "" });

  test("an empty name is refused; the first row cannot move up; moving down stores the order", async () => {
    const backend = installSettingsBackend({ tags: [tag("a", "alpha"), tag("b", "beta")] });
    render(<SettingsScreen />);
    await openTab("Tags");
    fireEvent.change(screen.getByLabelText("New tag name"), { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(toasts()).toEqual([{ message: "Tag name must not be empty", type: "error" }]);

    const rows = screen.getAllByRole("listitem");
    expect(within(rows[0]!).getByRole("button", { name: "Move tag up" })).toBeDisabled();
    expect(within(rows[1]!).getByRole("button", { name: "Move tag down" })).toBeDisabled();
    fireEvent.click(within(rows[0]!).getByRole("button", { name: "Move tag down" }));
    await waitFor(() => expect(backend.writes()).toEqual([{ key: "tag_order", value: '["b","a"]' }]));
    await waitFor(() => expect(screen.getAllByRole("listitem")[0]).toHaveTextContent("beta"));
  });

  test("deleting a tag says so", async () => {
    installSettingsBackend({ tags: [tag("a", "alpha")] });
    render(<SettingsScreen />);
    await openTab("Tags");
    fireEvent.click(screen.getByRole("button", { name: "Delete tag alpha" }));
    await screen.findByText("No tags yet. Create one above.");
    expect(toasts()).toEqual([{ message: 'Deleted tag "alpha"', type: "info" }]);
  });
});

describe("demo", () => {
  test("re-add shows the reply; regenerate asks first, then shows the reply", async () => {
    const backend = installSettingsBackend({
      handlers: {
        recreate_demo_db: () => "Demo database connection re-created.",
        regenerate_demo_db: () => "Demo database regenerated with fresh data.",
      },
    });
    render(<SettingsScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Re-add demo" }));
    await waitFor(() =>
      expect(toasts()).toEqual([{ message: "Demo database connection re-created.", type: "success" }]),
    );

    fireEvent.click(screen.getByRole("button", { name: "Regenerate demo" }));
    const dialog = screen.getByRole("dialog", { name: "Regenerate demo database?" });
    expect(backend.sent.some((c) => c.cmd === "regenerate_demo_db")).toBe(false);
    fireEvent.click(within(dialog).getByRole("button", { name: "Regenerate" }));
    await waitFor(() =>
      expect(toasts().at(-1)).toEqual({ message: "Demo database regenerated with fresh data.", type: "success" }),
    );
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
