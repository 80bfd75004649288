import { EditorView } from "@codemirror/view";
import { configure, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Settings } from "../api/types";
import { settingsStore } from "../stores/settingsStore";
import { contrastRatio } from "../styles/contrast";
import { resetStores } from "../test/resetStores";
import { sqlCompletionSource } from "../sql-completion/codemirror";
import { DEFAULT_EDITOR_SETTINGS, editorSettingsOf } from "./editorSettings";
import { mountSqlEditor, PLACEHOLDER } from "./mountSqlEditor";
import { DARK_SQL_PALETTE, LIGHT_SQL_PALETTE, type SqlPalette } from "./palette";
import { SqlEditor } from "./SqlEditor";
import type { SqlEditorController } from "./types";

// These draw whole views in jsdom; on a busy machine that takes a while, which is no failure.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  resetStores();
});

describe("editorSettingsOf", () => {
  it.each([
    ["no record", null, DEFAULT_EDITOR_SETTINGS],
    [
      "every key set",
      { editor_font_family: "Fira Code", editor_font_size: 16, editor_word_wrap: "on", editor_minimap: true, editor_tab_size: 2 },
      { fontFamily: "Fira Code", fontSize: 16, wordWrap: true, minimap: true, tabSize: 2 },
    ],
    [
      "unusable values",
      { editor_font_family: "  ", editor_font_size: 0, editor_word_wrap: "yes", editor_minimap: "true", editor_tab_size: -3 },
      DEFAULT_EDITOR_SETTINGS,
    ],
  ])("%s", (_name, settings, expected) => {
    expect(editorSettingsOf(settings as unknown as Partial<Settings>)).toEqual(expected);
  });
});

// The surfaces the editor is drawn on, per appearance (styles/palette.css).
const SURFACES = { dark: ["#0a0a0b", "#18181b"], light: ["#fafafa", "#ffffff"] };
const TEXT_KEYS: (keyof SqlPalette)[] = [
  "text", "keyword", "string", "number", "comment", "type", "quoted", "punctuation", "placeholder", "activeLineNumber",
];

describe("palette contrast", () => {
  it.each([
    ["dark", DARK_SQL_PALETTE, SURFACES.dark, [...TEXT_KEYS, "lineNumber" as const]],
    ["light", LIGHT_SQL_PALETTE, SURFACES.light, [...TEXT_KEYS, "lineNumber" as const]],
  ])("%s text reads at AA on its surfaces", (_name, palette, surfaces, keys) => {
    for (const key of keys) {
      for (const surface of surfaces) {
        expect(contrastRatio(palette[key], surface), `${key} on ${surface}`).toBeGreaterThanOrEqual(4.5);
      }
    }
  });

  it("keeps the theme's own colours in the dark set", () => {
    expect(DARK_SQL_PALETTE).toMatchObject({ activeLineNumber: "#a1a1a6", currentLine: "#ffffff08" });
  });
});

function mounted(options: Partial<Parameters<typeof mountSqlEditor>[1]> = {}) {
  const parent = document.createElement("div");
  document.body.append(parent);
  const controller = mountSqlEditor(parent, {
    initialText: "",
    engine: "postgresql",
    settings: DEFAULT_EDITOR_SETTINGS,
    ...options,
  });
  const view = EditorView.findFromDOM(parent.querySelector(".cm-editor") as HTMLElement)!;
  return { parent, controller, view };
}

function pressModEnter(view: EditorView) {
  view.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true, cancelable: true }));
}

describe("mountSqlEditor", () => {
  it("runs on Ctrl+Enter instead of inserting a line", () => {
    const onRun = vi.fn();
    const { view, controller } = mounted({ initialText: "SELECT 1", onRun });
    view.dispatch({ selection: { anchor: 8 } });
    pressModEnter(view);
    expect(onRun).toHaveBeenCalledTimes(1);
    expect(controller.getText()).toBe("SELECT 1");
    controller.destroy();
  });

  it("shows the placeholder and takes the focus", () => {
    const { parent, view, controller } = mounted();
    expect(parent.querySelector(".cm-placeholder")?.textContent).toBe(PLACEHOLDER);
    expect(view.hasFocus).toBe(true);
    controller.destroy();
  });

  it("applies settings to the same view", () => {
    const { parent, view, controller } = mounted();
    const dom = view.dom;
    controller.setSettings({ ...DEFAULT_EDITOR_SETTINGS, tabSize: 2, wordWrap: true, minimap: true });
    expect(view.state.tabSize).toBe(2);
    expect(view.dom.classList.contains("cm-lineWrapping") || view.contentDOM.classList.contains("cm-lineWrapping")).toBe(true);
    expect(parent.querySelector(".cm-editor")).toBe(dom);
    controller.destroy();
  });

  it.each(["postgresql", "mysql", "mariadb", "sqlite"])("%s asks the interface's provider only", (engine) => {
    const { view, controller } = mounted({ initialText: "SEL", engine });
    expect(view.state.languageDataAt("autocomplete", 3)).toEqual([sqlCompletionSource]);
    controller.destroy();
  });

  it("leaves the page's style rules as they were once an editor like it has been drawn", () => {
    const styleText = () => [...document.querySelectorAll("style")].map((style) => style.textContent).join("").length;
    mounted().controller.destroy();
    const drawnOnce = styleText();
    for (let i = 0; i < 3; i++) {
      const { controller } = mounted();
      controller.setSettings(DEFAULT_EDITOR_SETTINGS);
      controller.destroy();
    }
    expect(styleText()).toBe(drawnOnce);
  });

  it("reports changes with a reader of the text", () => {
    const onChange = vi.fn();
    const { controller } = mounted({ onChange });
    controller.setText("SELECT 2");
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange.mock.calls[0]![0]()).toBe("SELECT 2");
    controller.destroy();
  });
});

describe("SqlEditor", () => {
  it("reads Loading editor... until the chunk has arrived, then follows the settings", async () => {
    let ready: SqlEditorController | null = null;
    render(<SqlEditor initialText="SELECT 1" engine="sqlite" onReady={(c) => (ready = c)} />);
    expect(screen.getByText("Loading editor...")).toBeInTheDocument();
    await waitFor(() => expect(ready).not.toBeNull(), { timeout: 5000 });
    // The editor is handed out as it mounts; the notice goes with the render that follows.
    await waitFor(() => expect(screen.queryByText("Loading editor...")).toBeNull());
    const view = EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
    settingsStore.setState({ settings: { editor_tab_size: 8 } as Settings });
    expect(view.state.tabSize).toBe(8);
  });
});
