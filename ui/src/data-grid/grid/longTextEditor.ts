// The cell editor for a value too long for a text field: a web view lays a text field's whole
// text out at once (tens of seconds for one of 20 MB), while this editor draws only the part in
// view. It is its own chunk, loaded when such a value is first edited.
import { defaultKeymap, history, historyKeymap, insertNewline } from "@codemirror/commands";
import { EditorState, Prec } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";

export interface LongTextHandlers {
  /** Enter: the text as it stands. Shift+Enter starts a new line instead. */
  onCommit: (text: string) => void;
  /** Tab and Shift+Tab: the text as it stands, and the way to move on. */
  onMove: (text: string, backwards: boolean) => void;
  onCancel: () => void;
}

export interface LongTextEditor {
  text: () => string;
  focus: () => void;
  destroy: () => void;
}

// Made once: a theme's rules stay in the page's style sheet after its editor goes.
const fillParent = EditorView.theme({ "&": { height: "100%" }, ".cm-scroller": { fontFamily: "inherit" } });

export function mountLongTextEditor(
  parent: HTMLElement,
  text: string,
  label: string,
  handlers: LongTextHandlers,
): LongTextEditor {
  const current = () => view.state.doc.toString();
  const keys = keymap.of([
    { key: "Enter", run: () => (handlers.onCommit(current()), true) },
    { key: "Shift-Enter", run: insertNewline },
    { key: "Tab", run: () => (handlers.onMove(current(), false), true), shift: () => (handlers.onMove(current(), true), true) },
    { key: "Escape", run: () => (handlers.onCancel(), true) },
  ]);
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        Prec.highest(keys),
        history(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.contentAttributes.of({ "aria-label": label }),
        fillParent,
      ],
    }),
  });
  return { text: current, focus: () => view.focus(), destroy: () => view.destroy() };
}
