import { useEffect, useRef, useState } from "react";
import { errorText } from "../shell/errorText";

export interface Preview {
  /** The text shown in the SQL view; empty after a failure. */
  text: string;
  /** The request's error, verbatim; null after a success. */
  error: string | null;
}

const EMPTY: Preview = { text: "", error: null };

/**
 * Asks for a preview whenever `key` changes (every keystroke, without delay): each ask takes a
 * turn, and only the newest turn's reply lands, also after the form has gone.
 */
export function usePreview(ask: (() => Promise<string>) | null, key: unknown): Preview {
  const [preview, setPreview] = useState<Preview>(EMPTY);
  const turn = useRef(0);
  const latest = useRef(ask);
  latest.current = ask;
  useEffect(() => {
    const mine = ++turn.current;
    const run = latest.current;
    if (!run) {
      setPreview(EMPTY);
      return;
    }
    run().then(
      (text) => {
        if (turn.current === mine) setPreview({ text, error: null });
      },
      (reason: unknown) => {
        if (turn.current === mine) setPreview({ text: "", error: errorText(reason) });
      },
    );
  }, [key]);
  // Whatever is still on its way when the form goes lands nowhere.
  useEffect(() => () => void ++turn.current, []);
  return preview;
}
