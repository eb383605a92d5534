// Contains a workspace that fails to render, so the title bar and dialogs of
// the window keep working.
import { Component, type ComponentChildren, type ErrorInfo } from "preact";
import { ErrorIcon } from "../../icons";

interface Props {
  title?: string;
  children?: ComponentChildren;
}

export class ViewErrorBoundary extends Component<Props, { error: unknown }> {
  override state = { error: null as unknown };

  static override getDerivedStateFromError(error: unknown) {
    return { error };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Uncaught component error in vyn app:", error, info?.componentStack ?? "");
  }

  override render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    const message =
      error instanceof Error && error.message
        ? error.message
        : "An unexpected error occurred while rendering this view.";
    return (
      <div class="view-error" role="alert">
        <ErrorIcon size={28} class="view-error-icon" />
        <h2>{this.props.title ?? "Something went wrong"}</h2>
        <p>{message}</p>
        <button
          type="button"
          class="button-filled"
          onClick={() => {
            this.setState({ error: null });
            window.location.reload();
          }}
        >
          Reload View
        </button>
      </div>
    );
  }
}
