import { useEffect, useRef, useState } from "react";
import { errorText } from "../shell/errorText";
import { useNewestReply, workspaceStore } from "../stores/workspaceStore";
import { afterNextPaint } from "./afterPaint";

export interface Preview {
  /** The text shown in the SQL view; empty after a failure. */
  text: string;
  /** The request's error, verbatim; null after a success. */
  error: string | null;
}

const EMPTY: Preview = { text: "", error: null };

/**
 * Asks for a preview whenever `key` changes (every keystroke, none skipped), and again in a new
 * generation of the workspace: only the newest ask's reply lands, in the generation it was sent
 * in, and none after the form has gone. An ask is sent once the change's own frame is on
 * screen, so that a keystroke is painted without waiting for the request to be built and handed
 * over (for a table of 500 columns, most of its time).
 */
export function usePreview(ask: (() => Promise<string>) | null, key: unknown): Preview {
  const [preview, setPreview] = useState<Preview>(EMPTY);
  const replies = useNewestReply();
  const generation = workspaceStore((state) => state.generation);
  const latest = useRef(ask);
  latest.current = ask;
  const unsent = useRef(new Set<() => void>());
  useEffect(() => {
    const lands = replies.send();
    const run = latest.current;
    if (!run) {
      setPreview(EMPTY);
      return;
    }
    const cancel = afterNextPaint(() => {
      unsent.current.delete(cancel);
      run().then(
        (text) => {
          if (lands()) setPreview({ text, error: null });
        },
        (reason: unknown) => {
          if (lands()) setPreview({ text: "", error: errorText(reason) });
        },
      );
    });
    unsent.current.add(cancel);
  }, [key, generation, replies]);
  // Asks not sent yet are called off when the form goes; whatever is on its way lands nowhere.
  useEffect(() => {
    const pending = unsent.current;
    return () => {
      pending.forEach((cancel) => cancel());
      pending.clear();
    };
  }, []);
  return preview;
}
