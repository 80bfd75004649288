// The editor proper. Only this module (and what it imports) loads CodeMirror,
// and it is reached through a dynamic import, so it is its own chunk.
import { autocompletion, closeBrackets, closeBracketsKeymap, completionKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { bracketMatching, indentOnInput, indentUnit, LanguageSupport } from "@codemirror/language";
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";
import { Compartment, EditorState, Prec, type Extension } from "@codemirror/state";
import {
  drawSelection,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
  placeholder,
} from "@codemirror/view";
import { showMinimap } from "@replit/codemirror-minimap";
import { sqlCompletionFor } from "../sql-completion/codemirror";
import { dialectFor } from "./dialects";
import { fontStack, type EditorSettings } from "./editorSettings";
import { maroventSqlHighlighting, maroventSqlTheme } from "./theme";
import type { SqlEditorController, SqlEditorOptions, SqlEngine } from "./types";

export const PLACEHOLDER = "Enter your SQL query…";
// The font the theme is drawn in; measured again once it has arrived.
const MEASURED_FONT = '13px "Space Mono"';
const AFTER_FONT_MS = 200;

/**
 * The dialect's language with the interface's one completion provider in its
 * data. lang-sql's `sql()` would add its own keyword and schema sources beside
 * it; mounting the language directly leaves the provider's list as the only one.
 */
export function sqlLanguage(engine: SqlEngine): LanguageSupport {
  const { language } = dialectFor(engine);
  return new LanguageSupport(language, sqlCompletionFor(language));
}

const createMinimap = () => ({ dom: document.createElement("div") });

// Each theme adds its rules to the page's one style sheet for the page's life: editors with the
// same font share one, so that opening and closing tabs does not grow the sheet.
const fontThemes = new Map<string, Extension>();
function fontTheme(fontSize: number, fontFamily: string): Extension {
  const key = `${fontSize}px ${fontFamily}`;
  let theme = fontThemes.get(key);
  if (!theme) {
    theme = EditorView.theme({
      "&": { fontSize: `${fontSize}px` },
      ".cm-content, .cm-gutters": { fontFamily: fontStack(fontFamily) },
    });
    fontThemes.set(key, theme);
  }
  return theme;
}

function settingsExtensions(settings: EditorSettings) {
  const unit = " ".repeat(settings.tabSize);
  return {
    font: fontTheme(settings.fontSize, settings.fontFamily),
    wrap: settings.wordWrap ? EditorView.lineWrapping : [],
    minimap: settings.minimap
      ? showMinimap.of({ create: createMinimap, displayText: "blocks", showOverlay: "always" })
      : [],
    tabSize: [EditorState.tabSize.of(settings.tabSize), indentUnit.of(unit)],
  };
}

/** Mounts an editor into parent; the controller is how its owner talks to it from then on. */
export function mountSqlEditor(parent: HTMLElement, options: SqlEditorOptions): SqlEditorController {
  const compartments = {
    language: new Compartment(),
    font: new Compartment(),
    wrap: new Compartment(),
    minimap: new Compartment(),
    tabSize: new Compartment(),
  };
  let onChange = options.onChange;
  const initial = settingsExtensions(options.settings);

  // Mod-Enter is "insert a blank line" in the default keymap; the run wins.
  const runKey = Prec.highest(
    keymap.of([
      {
        key: "Mod-Enter",
        preventDefault: true,
        run: () => {
          options.onRun?.();
          return true;
        },
      },
    ]),
  );

  const extensions: Extension[] = [
    runKey,
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightActiveLine(),
    drawSelection(),
    history(),
    indentOnInput(),
    bracketMatching(),
    closeBrackets(),
    highlightSelectionMatches(),
    autocompletion({ activateOnTyping: true }),
    keymap.of([...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap, ...completionKeymap]),
    options.readOnly ? [] : placeholder(PLACEHOLDER),
    maroventSqlTheme,
    maroventSqlHighlighting,
    compartments.language.of(sqlLanguage(options.engine)),
    compartments.font.of(initial.font),
    compartments.wrap.of(initial.wrap),
    compartments.minimap.of(initial.minimap),
    compartments.tabSize.of(initial.tabSize),
    EditorView.contentAttributes.of({ "aria-label": options.ariaLabel ?? "SQL editor" }),
    options.readOnly ? [EditorState.readOnly.of(true), EditorView.contentAttributes.of({ "aria-readonly": "true" })] : [],
    EditorView.updateListener.of((update) => {
      if (update.docChanged) onChange?.(() => update.state.doc.toString());
    }),
  ];

  const view = new EditorView({
    parent,
    state: EditorState.create({ doc: options.initialText, extensions }),
  });

  // Fonts may still be loading: measure now, after the first frame, and once
  // the editor's face has arrived, so the gutter and the cursor line up.
  let destroyed = false;
  const measure = () => {
    if (!destroyed) view.requestMeasure();
  };
  measure();
  const frame = requestAnimationFrame(measure);
  let fontTimer: ReturnType<typeof setTimeout> | undefined;
  document.fonts
    ?.load(MEASURED_FONT)
    .catch(() => undefined)
    .then(() => {
      if (!destroyed) fontTimer = setTimeout(measure, AFTER_FONT_MS);
    });
  if (options.autoFocus !== false) view.focus();

  return {
    getText: () => view.state.doc.toString(),
    setText: (text) => {
      if (text === view.state.doc.toString()) return;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    },
    setSettings: (settings) => {
      const next = settingsExtensions(settings);
      view.dispatch({
        effects: [
          compartments.font.reconfigure(next.font),
          compartments.wrap.reconfigure(next.wrap),
          compartments.minimap.reconfigure(next.minimap),
          compartments.tabSize.reconfigure(next.tabSize),
        ],
      });
    },
    setEngine: (engine) => {
      view.dispatch({ effects: compartments.language.reconfigure(sqlLanguage(engine)) });
    },
    focus: () => view.focus(),
    destroy: () => {
      destroyed = true;
      onChange = undefined;
      cancelAnimationFrame(frame);
      clearTimeout(fontTimer);
      view.destroy();
    },
  };
}
