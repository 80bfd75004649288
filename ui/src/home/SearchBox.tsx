import { useCallback, useEffect, useRef, useState } from "react";
import { shortcutHint } from "../frame/keyHint";
import { useShortcut } from "../frame/useShortcut";
import { settingsStore } from "../stores/settingsStore";
import { viewStore } from "../stores/viewStore";
import { SearchIcon } from "../widgets/icons";
import { isConnectionUrl } from "../engines";

export const SEARCH_DELAY_MS = 150;
export const SEARCH_PLACEHOLDER = "Search connections, folders, tags... or paste a DB URL";

/** The search field; a pasted connection URL opens the new-connection form with it. */
export function SearchBox() {
  const searchQuery = viewStore((state) => state.searchQuery);
  const hint = shortcutHint("command_palette", settingsStore((state) => state.settings?.shortcuts));
  const [text, setText] = useState(searchQuery);
  const input = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // Takes over the query whenever it changes elsewhere, e.g. "Clear all".
  useEffect(() => setText(searchQuery), [searchQuery]);
  useEffect(() => () => clearTimeout(timer.current), []);

  const focus = useCallback(() => input.current?.focus(), []);
  useShortcut("command_palette", focus);

  const onChange = (value: string) => {
    setText(value);
    clearTimeout(timer.current);
    if (isConnectionUrl(value)) {
      const view = viewStore.getState();
      view.setSearchQuery("");
      view.setPrefilledConnectionString(value);
      view.setActiveView("new-connection");
      return;
    }
    timer.current = setTimeout(() => viewStore.getState().setSearchQuery(value), SEARCH_DELAY_MS);
  };

  return (
    <label className="home-search-box">
      <SearchIcon size="1.15rem" className="home-search-box__icon" />
      <input
        ref={input}
        className="home-search-box__input"
        type="text"
        spellCheck={false}
        autoComplete="off"
        placeholder={SEARCH_PLACEHOLDER}
        aria-label="Search connections"
        value={text}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          clearTimeout(timer.current);
          setText("");
          viewStore.getState().setSearchQuery("");
          event.currentTarget.blur();
        }}
      />
      <kbd className="home-search-box__hint" aria-hidden="true">
        {hint}
      </kbd>
    </label>
  );
}
