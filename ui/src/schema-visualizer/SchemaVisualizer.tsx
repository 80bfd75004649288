export interface SchemaVisualizerProps {
  connectionId: string;
}

export default function SchemaVisualizer(_props: SchemaVisualizerProps) {
  return <section className="viewer-main" aria-label="Schema Visualizer" />;
}
